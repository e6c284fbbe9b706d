// Reads JSON text that comes from outside the process, stopping at the first level of nesting or the first value
// past a bound.
//
// A size limit alone does not bound the memory of a document: each byte of "[[[[" costs the usual parser about a
// hundred bytes before anything can look at the depth, and a parser callback is asked only after that work is done.
// Width costs as much: each "{}," of a long array takes about 35 times its text. Here the depth is counted as each
// object or array opens and the values as each is read, and the reading ends at the first one past its bound.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace common {

// Levels of objects and arrays, one inside the other. The deepest documents that we know nest 10 levels (an INFO
// reply down to the set of a connection's property's rule) and 8 (an Xray configuration down to the user of an
// outbound's server); the bound leaves room for far more.
inline constexpr int kDeepestJson = 128;

// Values in one document: every scalar, object and array counts one, a member's name goes with its value. The
// largest document that we know is the INFO reply of an account with 5,000 servers of three connections each and
// the built-in template of 6,626 properties: 341,510 values in 5.1 MiB (the template alone is 26,506). The bound is
// ten times that, as the reply's size limit is. A reply at that limit of empty objects, the dearest values, is then
// refused after taking about 9 times its size, no more than a real reply does.
inline constexpr std::size_t kMostJsonValues = 3'500'000;

struct JsonSyntax {
    bool ignore_comments = false;  // /* */ and // are white space
    int deepest = kDeepestJson;
    std::size_t most_values = kMostJsonValues;
    // Asked every kValuesPerCancelCheck values, so that the reader of a large document can be stopped soon.
    std::function<bool()> cancelled;
};

inline constexpr std::size_t kValuesPerCancelCheck = 1 << 16;

struct JsonReading {
    nlohmann::json document = nlohmann::json::value_t::discarded;  // unless the text is one value within the bounds
    nlohmann::json::value_t outermost = nlohmann::json::value_t::discarded;  // known once its first token is read
    bool too_deep = false;
    bool too_many_values = false;
    bool cancelled = false;
    std::size_t values = 0;  // read so far, the one past the bound included
    std::string failure;     // the parser's words; empty when it succeeded
};

// The whole text must be one JSON value; white space may follow it, nothing else. Raises only for lack of memory.
JsonReading read_json(std::string_view text, JsonSyntax syntax = {});

// The document, or a discarded value whenever `read_json` fails.
nlohmann::json parse_json(std::string_view text, JsonSyntax syntax = {});

}  // namespace common
