#include "common/valid_names.h"

#include <algorithm>

#include "common/text.h"

namespace common {
namespace {

constexpr size_t kLongestFileName = 255;

bool is_device_name(std::string_view stem) {
    const std::string name = lower(stem);
    if (name == "con" || name == "prn" || name == "aux" || name == "nul") return true;
    return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) && name[3] >= '1' && name[3] <= '9';
}

}  // namespace

bool is_valid_label_text(std::string_view text, size_t max_length, bool allow_blank) {
    if (text.empty() || text.size() > max_length || text.ends_with('.')) return false;
    return std::ranges::all_of(text, [&](char c) {
        return is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || (allow_blank && c == ' ');
    });
}

bool is_valid_label(std::string_view text, size_t max_length) {
    return is_valid_label_text(text, max_length, false);
}

bool is_valid_file_name(std::string_view text) {
    if (!is_valid_label_text(text, kLongestFileName, true) || text.starts_with(' ') || text.ends_with(' '))
        return false;
    return !is_device_name(text.substr(0, text.find('.')));
}

}  // namespace common
