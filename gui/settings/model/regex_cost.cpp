#include "gui/settings/model/regex_cost.h"

#include <algorithm>
#include <optional>

namespace {

constexpr uint32_t kLastCharacter = 0x10FFFF;
constexpr uint64_t kEveryCharacter = kLastCharacter + 1;

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<uint32_t> hex_value(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (const char c : digits) {
        if (!is_hex(c)) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Whether an option group such as "(?i)" or "(?si:" turns caseless matching on somewhere.
bool turns_caseless(std::string_view expression) {
    for (std::size_t at = expression.find("(?"); at != std::string_view::npos; at = expression.find("(?", at + 1)) {
        bool turning_off = false;  // the options after a "-"
        for (std::size_t flag = at + 2; flag < expression.size(); ++flag) {
            const char c = expression[flag];
            if (c == 'i' && !turning_off) return true;
            if (c == '-') turning_off = true;
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '^')) break;
        }
    }
    return false;
}

// Reads one character of a class, literal or escaped, from `text` at `at`; none for an escape that stands for a
// set of characters or that this reading does not know.
std::optional<uint32_t> class_character(std::string_view text, std::size_t& at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte != '\\') {
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        length = std::min(length, text.size() - at);
        uint32_t value = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (std::size_t next = 1; next < length; ++next) value = value << 6 | (text[at + next] & 0x3F);
        at += length;
        return value;
    }
    if (at + 1 >= text.size()) return ++at, std::nullopt;
    const char kind = text[at + 1];
    at += 2;
    const auto fixed_hex = [&](std::size_t digits) -> std::optional<uint32_t> {
        const auto value = hex_value(text.substr(at, digits));
        if (value && at + digits <= text.size()) at += digits;
        return value;
    };
    if (kind == 'u') return fixed_hex(4);
    if (kind == 'x' && at < text.size() && text[at] == '{') {
        const std::size_t end = text.find('}', at);
        if (end == std::string_view::npos) return std::nullopt;
        const auto value = hex_value(text.substr(at + 1, end - at - 1));
        at = end + 1;
        return value;
    }
    if (kind == 'x') return fixed_hex(2);
    if (is_digit(kind) || (kind >= 'a' && kind <= 'z') || (kind >= 'A' && kind <= 'Z')) {
        return std::nullopt;  // octal, control, property or class escapes: a range with one of them is counted whole
    }
    return static_cast<unsigned char>(kind);
}

// The characters covered by the class whose text begins after its "[" at `at`, which it leaves after the "]".
uint64_t class_width(std::string_view text, std::size_t& at) {
    uint64_t width = 0;
    if (at < text.size() && text[at] == '^') ++at;
    while (at < text.size() && text[at] != ']') {
        const auto low = class_character(text, at);
        if (at + 1 < text.size() && text[at] == '-' && text[at + 1] != ']') {
            ++at;
            const auto high = class_character(text, at);
            width += low && high && *low <= *high ? *high - *low + 1 : kEveryCharacter;
        } else {
            ++width;
        }
    }
    ++at;
    return width;
}

}  // namespace

uint64_t caseless_class_characters(std::string_view expression) {
    if (!turns_caseless(expression)) return 0;
    uint64_t characters = 0;
    for (std::size_t at = 0; at < expression.size();) {
        if (expression[at] == '\\') {
            at += 2;
        } else if (expression[at++] == '[') {
            characters += class_width(expression, at);
        }
    }
    return characters;
}

uint64_t compile_cost(std::string_view expression, std::size_t compiled_size) {
    return expression.size() + compiled_size / kCompiledBytesPerStep +
           caseless_class_characters(expression) / kCaselessCharactersPerStep;
}

uint64_t scan_before_failing(std::string_view item, std::size_t remaining) {
    if (!item.empty() && item[0] == ')') return 0;  // the end of a group: each turn of it is steps of its own
    if (item.size() >= 2 && item[0] == '\\' && ((item[1] >= '1' && item[1] <= '9') || item[1] == 'k')) {
        return remaining;
    }
    while (!item.empty() && (item.back() == '?' || item.back() == '+')) item.remove_suffix(1);
    if (item.empty() || item.back() != '}') return 0;
    const std::size_t open = item.rfind('{');
    if (open == std::string_view::npos) return 0;
    uint64_t least = 0;
    for (std::size_t at = open + 1; at < item.size() && is_digit(item[at]); ++at) {
        least = std::min<uint64_t>(least * 10 + static_cast<uint64_t>(item[at] - '0'), remaining);
    }
    return least;
}
