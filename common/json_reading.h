// Reads JSON text that comes from outside the process, stopping at the first level of nesting past a bound.
//
// A size limit alone does not bound the memory of a document: each byte of "[[[[" costs the usual parser about a
// hundred bytes before anything can look at the depth, and a parser callback is asked only after that work is done.
// Here the depth is counted as each object or array opens, and the reading ends there.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace common {

// Levels of objects and arrays, one inside the other. The deepest documents that we know nest 10 levels (an INFO
// reply down to the set of a connection's property's rule) and 8 (an Xray configuration down to the user of an
// outbound's server); the bound leaves room for far more.
inline constexpr int kDeepestJson = 128;

struct JsonSyntax {
    bool ignore_comments = false;  // /* */ and // are white space
    int deepest = kDeepestJson;
};

struct JsonReading {
    nlohmann::json document = nlohmann::json::value_t::discarded;  // unless the text is one value within the bound
    nlohmann::json::value_t outermost = nlohmann::json::value_t::discarded;  // known once its first token is read
    bool too_deep = false;
    std::string failure;  // the parser's words; empty when it succeeded
};

// The whole text must be one JSON value; white space may follow it, nothing else. Raises only for lack of memory.
JsonReading read_json(std::string_view text, JsonSyntax syntax = {});

// The document, or a discarded value whenever `read_json` fails.
nlohmann::json parse_json(std::string_view text, JsonSyntax syntax = {});

}  // namespace common
