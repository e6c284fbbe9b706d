#include "common/bypass/rule_entry.h"

#include <algorithm>
#include <utility>

#include "common/bypass/idna.h"
#include "common/utf.h"

namespace {

constexpr size_t kMaxAsciiLength = 255;
constexpr int kNormalizeAttempts = 4;
constexpr wchar_t kIdeographicFullStop = 0x3002;

// Control and format characters: a name that holds one is not the name that it appears to be.
constexpr std::pair<char32_t, char32_t> kRefusedRanges[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C}, {0x06DD, 0x06DD},
    {0x070F, 0x070F}, {0x180E, 0x180E}, {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064}, {0x2066, 0x206F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool is_refused(char32_t c) {
    return std::ranges::any_of(kRefusedRanges,
                               [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::optional<std::string> ascii_domain(std::wstring_view text) {
    const auto prepared = prepare_bypass_domain(text);
    return prepared ? idna_to_ascii(common::to_utf8(*prepared), kMaxAsciiLength) : std::nullopt;
}

}  // namespace

std::optional<BypassRule> validate_bypass_rule_value(std::wstring_view entered, bypass_rule_type type) {
    const std::wstring text = remove_white_space(entered);
    const auto ascii = is_domain_rule_type(type) ? ascii_domain(text) : common::to_utf8(text);
    auto value = ascii ? normalized_bypass_rule_value(type, *ascii) : std::nullopt;
    if (!value) return std::nullopt;
    return BypassRule{type, std::move(*value)};
}

std::optional<std::wstring> prepare_bypass_domain(std::wstring_view text) {
    auto prepared = bypass_rule_normalize_text(text, NormalizationKC);
    if (prepared) prepared = bypass_rule_lowercase(*prepared);
    if (prepared) prepared = bypass_rule_normalize_text(*prepared, NormalizationC);
    if (!prepared || std::ranges::any_of(common::to_code_points(common::to_utf8(*prepared)), is_refused)) {
        return std::nullopt;
    }
    std::ranges::replace(*prepared, kIdeographicFullStop, L'.');
    return prepared;
}

std::optional<std::wstring> bypass_rule_normalize_text(std::wstring_view text, NORM_FORM form) {
    if (text.empty()) return std::wstring();
    const int text_length = static_cast<int>(text.size());
    int estimate = NormalizeString(form, text.data(), text_length, nullptr, 0);
    for (int attempt = 0; attempt < kNormalizeAttempts && estimate > 0; ++attempt) {
        std::wstring normal(estimate, L'\0');
        const int length = NormalizeString(form, text.data(), text_length, normal.data(), estimate);
        if (length > 0) return normal.substr(0, length);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        estimate = -length;
    }
    return std::nullopt;
}

std::optional<std::wstring> bypass_rule_lowercase(std::wstring_view text) {
    if (text.empty()) return std::wstring();
    const auto map_into = [text](wchar_t* buffer, int size) {
        return LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()), buffer,
                             size, nullptr, nullptr, 0);
    };
    const int length = map_into(nullptr, 0);
    if (length < 1) return std::nullopt;
    std::wstring lowered(length, L'\0');
    if (map_into(lowered.data(), length) != length) return std::nullopt;
    return lowered;
}
