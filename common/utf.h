// Conversion between UTF-8 and wide text. Malformed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace common {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);
std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view code_points);
bool is_valid_utf8(std::string_view text);

}  // namespace common
