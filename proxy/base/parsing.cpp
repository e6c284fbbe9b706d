#include "proxy/base/parsing.h"

#include <algorithm>
#include <cstdlib>

#include "common/base64.h"
#include "common/text.h"

namespace drovel {
namespace {

Cut cut_at(std::string_view text, size_t position) {
    if (position == std::string_view::npos) return {text};
    return {text.substr(0, position), text.substr(position + 1), true};
}

}  // namespace

Cut cut(std::string_view text, char separator) {
    return cut_at(text, text.find(separator));
}

Cut cut_last(std::string_view text, char separator) {
    return cut_at(text, text.rfind(separator));
}

std::optional<std::string_view> next_line(std::string_view& text) {
    auto [line, rest, complete] = cut(text, '\n');
    if (!complete) return std::nullopt;
    text = rest;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::optional<long long> leading_number(std::string_view text) {
    const std::string terminated(text);
    char* end = nullptr;
    const long long value = std::strtoll(terminated.c_str(), &end, 10);
    if (end == terminated.c_str()) return std::nullopt;
    return value;
}

bool is_all_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, common::is_digit);
}

std::optional<KeyValue> parse_key_value(std::string_view item) {
    const Cut sides = cut(item, '=');
    KeyValue pair{common::trim(sides.before), common::trim(sides.after)};
    if (pair.key.empty() || pair.value.empty()) return std::nullopt;
    if (pair.value.starts_with('"')) {
        if (pair.value.size() < 2 || !pair.value.ends_with('"')) return std::nullopt;
        pair.value = pair.value.substr(1, pair.value.size() - 2);
    }
    return pair;
}

std::string base64_decode(std::string_view text) {
    std::string counted(text);
    std::erase_if(counted, [](char c) {
        return !common::is_letter(c) && !common::is_digit(c) && c != '+' && c != '/' && c != '=';
    });
    if (counted.size() % 4 != 0) return {};

    // The first group of four that holds padding is the last.
    counted.resize(std::min(counted.find('=') | 3, counted.size() - 1) + 1);
    const auto padding = static_cast<size_t>(std::ranges::count(counted, '='));
    if (padding > 2) return {};
    std::ranges::replace(counted, '=', 'A');
    std::string bytes(common::as_text(common::base64_decode(counted)));
    bytes.resize(bytes.size() - padding);
    return bytes;
}

uint8_t ByteReader::u8() {
    const std::string_view field = bytes(1);
    return field.empty() ? 0 : static_cast<uint8_t>(field.front());
}

uint16_t ByteReader::u16() {
    const uint8_t high = u8();
    return static_cast<uint16_t>(high << 8 | u8());
}

std::string_view ByteReader::bytes(size_t count) {
    if (count > rest_.size()) {
        overrun_ = true;
        rest_ = {};
        return {};
    }
    const std::string_view field = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return field;
}

std::string_view ByteReader::zero_terminated() {
    const std::string_view text = bytes(std::min(rest_.find('\0'), rest_.size()));
    u8();
    return text;
}

}  // namespace drovel
