#include "gui/runtime/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>

#include "common/ip_address.h"
#include "common/text.h"

namespace {

template <typename Char>
std::vector<std::basic_string<Char>> split(std::basic_string_view<Char> text, Char delimiter) {
    std::vector<std::basic_string<Char>> pieces;
    do {
        const size_t end = std::min(text.find(delimiter), text.size());
        pieces.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    } while (!text.empty());
    return pieces;
}

}  // namespace

std::wstring utf8_bytes_to_wstring(std::span<const uint8_t> bytes) {
    return utf8_to_wstring(common::as_text(bytes));
}

std::wstring utf8_cstr_to_wstring(const char* text) {
    return text ? utf8_to_wstring(text) : std::wstring();
}

Bytes wstring_to_utf8_bytes(std::wstring_view text) {
    const std::string narrow = wstring_to_utf8(text);
    return {narrow.begin(), narrow.end()};
}

std::string wide_cstr_to_utf8_string(const wchar_t* text) {
    return text ? wstring_to_utf8(text) : std::string();
}

std::vector<std::string> split_string(std::string_view text, char delimiter) {
    return split(text, delimiter);
}

std::vector<std::string> split_bytes(std::span<const uint8_t> bytes, char delimiter) {
    return split(common::as_text(bytes), delimiter);
}

std::vector<std::wstring> split_wide_string(std::wstring_view text, wchar_t delimiter) {
    return split(text, delimiter);
}

void trim_wide(std::wstring& text) {
    const auto is_visible = [](wchar_t unit) { return !std::iswspace(unit); };
    text.erase(text.begin(), std::ranges::find_if(text, is_visible));
    text.erase(std::find_if(text.rbegin(), text.rend(), is_visible).base(), text.end());
}

std::wstring format_byte_count(uint64_t count, bool as_bits) {
    static constexpr std::array kByteUnits = {L"bytes", L"KB", L"MB", L"GB", L"TB", L"PB", L"EB", L"ZB", L"YB"};
    static constexpr std::array kBitUnits = {L"bits", L"Kb", L"Mb", L"Gb", L"Tb", L"Pb", L"Eb", L"Zb", L"Yb"};

    double value = static_cast<double>(count) * (as_bits ? 8 : 1);
    size_t unit = 0;
    for (; value >= 1024 && unit + 1 < kByteUnits.size(); ++unit) value /= 1024;

    const auto tenths = static_cast<int>(std::floor(value * 10));
    std::wstring number = std::to_wstring(tenths / 10);
    if (unit >= 2) number += L'.' + std::to_wstring(tenths % 10);
    return number + L' ' + (as_bits ? kBitUnits : kByteUnits)[unit];
}

std::wstring normalize_http_url(std::wstring_view text) {
    constexpr std::wstring_view kPadding = L" \t\r\n";
    text.remove_prefix(std::min(text.find_first_not_of(kPadding), text.size()));
    text = text.substr(0, text.find_last_not_of(kPadding) + 1);

    const std::string narrow = wstring_to_utf8(text);
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (narrow.size() > scheme.size() && common::starts_with_ignoring_case(narrow, scheme)) {
            return std::wstring(text);
        }
    }
    return {};
}

bool is_ipv4_address(std::string_view text) {
    const auto address = common::IpAddress::parse(text);
    return address && !address->is_v6;
}

bool is_ipv6_address(std::string_view text) {
    const auto address = common::IpAddress::parse(text);
    return address && address->is_v6;
}

bool is_ip_address(std::string_view text) {
    return common::IpAddress::parse(text).has_value();
}
