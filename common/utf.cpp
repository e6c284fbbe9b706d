#include "common/utf.h"

#include <optional>

namespace common {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kFirstPairedPoint = 0x10000;

bool is_scalar(char32_t point) {
    return point <= 0x10FFFF && (point & ~0x7FFU) != kHighSurrogates;
}

// Removes one character from the front of a non-empty text; of a malformed one, only its first byte.
std::optional<char32_t> take_code_point(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    text.remove_prefix(1);
    if (lead < 0x80) return lead;
    if (lead < 0xC0 || lead >= 0xF8) return std::nullopt;

    const size_t following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (text.size() < following) return std::nullopt;
    char32_t point = lead & (0x3F >> following);
    for (const char byte : text.substr(0, following)) {
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        point = point << 6 | (byte & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, kFirstPairedPoint};
    if (point < kSmallest[following] || !is_scalar(point)) return std::nullopt;
    text.remove_prefix(following);
    return point;
}

void append_utf8(std::string& text, char32_t point) {
    if (!is_scalar(point)) point = kReplacement;
    const int following = point < 0x80 ? 0 : point < 0x800 ? 1 : point < kFirstPairedPoint ? 2 : 3;
    constexpr char32_t kLeads[] = {0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(kLeads[following] | point >> (6 * following));
    for (int shift = 6 * (following - 1); shift >= 0; shift -= 6) {
        text += static_cast<char>(0x80 | (point >> shift & 0x3F));
    }
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    while (!utf8.empty()) {
        const char32_t point = take_code_point(utf8).value_or(kReplacement);
        if (sizeof(wchar_t) == 2 && point >= kFirstPairedPoint) {
            wide += static_cast<wchar_t>(kHighSurrogates + ((point - kFirstPairedPoint) >> 10));
            wide += static_cast<wchar_t>(kLowSurrogates + (point & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(point);
        }
    }
    return wide;
}

std::string to_utf8(std::wstring_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (size_t index = 0; index < wide.size(); ++index) {
        auto point = static_cast<char32_t>(wide[index]);
        const auto next = index + 1 < wide.size() ? static_cast<char32_t>(wide[index + 1]) : 0;
        if ((point & ~0x3FFU) == kHighSurrogates && (next & ~0x3FFU) == kLowSurrogates) {
            point = kFirstPairedPoint + ((point & 0x3FF) << 10) + (next & 0x3FF);
            ++index;
        }
        append_utf8(text, point);
    }
    return text;
}

std::u32string to_code_points(std::string_view utf8) {
    std::u32string points;
    while (!utf8.empty()) points += take_code_point(utf8).value_or(kReplacement);
    return points;
}

std::string to_utf8(std::u32string_view code_points) {
    std::string text;
    for (const char32_t point : code_points) append_utf8(text, point);
    return text;
}

bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        if (!take_code_point(text)) return false;
    }
    return true;
}

}  // namespace common
