#include "common/bypass/idna.h"

#include <algorithm>
#include <vector>

#include "common/bypass/punycode.h"
#include "common/text.h"
#include "common/utf.h"

namespace {

constexpr std::string_view kPrefix = "xn--";
constexpr size_t kMaxLabelCodePoints = 255;

bool is_ascii(char32_t c) {
    return c < 0x80;
}

// Controls, surrogates, and the characters that have no width or turn the direction of writing.
bool is_hidden(char32_t c) {
    return (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

std::string label_to_unicode(std::string_view label) {
    if (!common::starts_with_ignoring_case(label, kPrefix)) return std::string(label);
    const std::string_view encoded = label.substr(kPrefix.size());
    const auto decoded = punycode_decode(encoded);
    const bool is_readable = decoded && !std::ranges::all_of(*decoded, is_ascii) &&
                             std::ranges::none_of(*decoded, is_hidden) &&
                             common::equals_ignoring_case(punycode_encode(*decoded), encoded);
    return is_readable ? common::to_utf8(*decoded) : std::string(label);
}

std::optional<std::string> within(std::string text, size_t max_length) {
    if (text.size() > max_length) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> idna_to_ascii(std::string_view domain, size_t max_length) {
    if (!common::is_valid_utf8(domain)) return std::nullopt;
    const bool is_rooted = domain.ends_with('.');
    if (is_rooted) domain.remove_suffix(1);

    std::vector<std::string> labels;
    for (const std::string_view label : common::split(domain, '.')) {
        const std::u32string code_points = common::to_code_points(label);
        if (code_points.empty() || code_points.size() > kMaxLabelCodePoints) return std::nullopt;
        const bool is_plain = std::ranges::all_of(code_points, is_ascii);
        labels.push_back(is_plain ? std::string(label) : std::string(kPrefix) + punycode_encode(code_points));
    }
    return within(common::join(labels, ".") + (is_rooted ? "." : ""), max_length);
}

std::optional<std::string> idna_to_unicode(std::string_view domain, size_t max_length) {
    std::vector<std::string> labels;
    for (const std::string_view label : common::split(domain, '.')) labels.push_back(label_to_unicode(label));
    return within(common::join(labels, "."), max_length);
}
