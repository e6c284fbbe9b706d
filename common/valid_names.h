// Checks of names that end up in paths.
#pragma once

#include <string_view>

namespace common {

// Letters, digits, "-", "." and "_" (and blanks when allowed); not empty and not ending in a dot.
bool is_valid_label_text(std::string_view text, size_t max_length, bool allow_blank);
bool is_valid_label(std::string_view text, size_t max_length);

// A label of up to 255 characters that has blanks only inside and is no device name such as "NUL" or "com1.txt".
bool is_valid_file_name(std::string_view text);

}  // namespace common
