// Small operations on narrow text. Letter case and white space are ASCII's, whatever the locale.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_control(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string lower(std::string_view text);
bool equals_ignoring_case(std::string_view left, std::string_view right);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

// Removes `prefix` from the front of `text` when it is there.
bool consume(std::string_view& text, std::string_view prefix);

std::string_view trim(std::string_view text, std::string_view characters = kWhiteSpace);

// Every piece between the delimiters, empty ones included: n delimiters give n + 1 pieces.
std::vector<std::string_view> split(std::string_view text, char delimiter);

// The non-empty pieces between runs of the separators.
std::vector<std::string_view> words(std::string_view text, std::string_view separators = kWhiteSpace);

std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

template <typename Texts>
std::string join(const Texts& texts, std::string_view separator) {
    std::string joined;
    std::string_view between;
    for (const auto& text : texts) {
        joined.append(between).append(text);
        between = separator;
    }
    return joined;
}

// The whole text as an integer that fits the type; no blanks, no plus sign.
template <typename Integer>
std::optional<Integer> parse_integer(std::string_view text, int base = 10) {
    Integer value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The whole text as a port from 1 to 65535.
std::optional<uint16_t> parse_port(std::string_view text);

// Two lower-case digits for each byte.
std::string to_hex(std::span<const uint8_t> bytes);

inline std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace common
