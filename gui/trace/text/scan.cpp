#include "gui/trace/text/scan.h"

#include <algorithm>
#include <cmath>

namespace trace {
namespace {

constexpr std::string_view kDigits = "0123456789";

std::optional<std::string_view> behind(std::string_view text, size_t position, std::string_view marker) {
    if (position == std::string_view::npos) return std::nullopt;
    return text.substr(position + marker.size());
}

}  // namespace

bool contains_any(std::string_view text, std::initializer_list<std::string_view> pieces) {
    return std::ranges::any_of(pieces, [&](std::string_view piece) { return contains(text, piece); });
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    return std::ranges::any_of(prefixes, [&](std::string_view prefix) { return text.starts_with(prefix); });
}

std::string_view before(std::string_view text, std::string_view marker) {
    return text.substr(0, text.find(marker));
}

std::string_view before_last(std::string_view text, std::string_view marker) {
    return text.substr(0, text.rfind(marker));
}

std::optional<std::string_view> after(std::string_view text, std::string_view marker) {
    return behind(text, text.find(marker), marker);
}

std::optional<std::string_view> after_last(std::string_view text, std::string_view marker) {
    return behind(text, text.rfind(marker), marker);
}

std::string_view without_suffix(std::string_view text, std::string_view suffix) {
    if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
    return text;
}

std::string_view word_at(std::string_view text, size_t position) {
    return before(text.substr(std::min(position, text.size())), " ");
}

std::string_view drop_first_word(std::string_view line) {
    return after(line, " ").value_or(line);
}

std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (std::optional rest = text; rest; rest = after(*rest, separator)) pieces.push_back(before(*rest, separator));
    return pieces;
}

std::string truncate_text(std::string_view text, size_t length) {
    return std::string(text.substr(0, length)) + (text.size() > length ? "..." : "");
}

bool is_digit_text(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, common::is_digit);
}

bool is_decimal_text(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return common::is_digit(c) || c == '.'; });
}

int leading_percentage(std::string_view text) {
    return std::clamp(leading_integer(text), 0, 100);
}

std::optional<double> take_number(std::string_view& text) {
    std::string_view rest = text;
    while (consume(rest, " ")) continue;
    consume(rest, "+");
    double value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
    text = rest.substr(end - rest.data());
    return value;
}

std::optional<double> leading_number(std::string_view text) {
    return take_number(text);
}

std::optional<bracketed_id> bracketed_number(std::string_view text, std::string_view opening,
                                             std::string_view closing) {
    for (auto inside = after(text, opening); inside; inside = after(*inside, opening)) {
        const std::string_view digits = inside->substr(0, inside->find_first_not_of(kDigits));
        std::string_view rest = inside->substr(digits.size());
        if (!digits.empty() && consume(rest, closing)) return bracketed_id{digits, rest};
    }
    return std::nullopt;
}

}  // namespace trace
