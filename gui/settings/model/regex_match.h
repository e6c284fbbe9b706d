// Matches text against a regular expression that cannot be trusted.
#pragma once

#include <string_view>

// Whether the whole value matches the ECMAScript expression; both are UTF-8. False as well when the expression does
// not compile, or when matching would take unreasonable time or memory.
bool matches_whole(std::string_view expression, std::string_view value);
