// Finds the plain text that an anchored pattern demands at the start or the end of a name.
#pragma once

#include <string>
#include <string_view>

namespace drovel {

// Every name that the pattern matches begins with `head` and ends with `tail`. Where in doubt, they are empty.
struct PatternLiterals {
    std::string head;
    std::string tail;
};

// `pattern` must be one that PCRE2 compiles.
PatternLiterals find_pattern_literals(std::string_view pattern);

}  // namespace drovel
