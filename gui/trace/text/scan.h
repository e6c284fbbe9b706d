// Tolerant picking of pieces and numbers out of log and trace lines. All matching is byte-wise.
#pragma once

#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace trace {

using common::consume;
using common::contains;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> pieces);
bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes);

// The text in front of the first (or last) `marker`; all of it when there is none.
std::string_view before(std::string_view text, std::string_view marker);
std::string_view before_last(std::string_view text, std::string_view marker);

// The text behind the first (or last) `marker`; nothing when there is none.
std::optional<std::string_view> after(std::string_view text, std::string_view marker);
std::optional<std::string_view> after_last(std::string_view text, std::string_view marker);

std::string_view without_suffix(std::string_view text, std::string_view suffix);

// From `position` to the next blank.
std::string_view word_at(std::string_view text, size_t position = 0);

// The whole line when it has no blank.
std::string_view drop_first_word(std::string_view line);

// Every piece between the separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator);

// The first `length` bytes and "..." when the text is longer.
std::string truncate_text(std::string_view text, size_t length);

// Not empty, and nothing but digits (or, for a decimal text, digits and dots).
bool is_digit_text(std::string_view text);
bool is_decimal_text(std::string_view text);

// The number that the text begins with, after blanks: 0 when there is none, the nearest limit when it does not fit.
template <typename Integer = int>
Integer leading_integer(std::string_view text) {
    while (consume(text, " ")) continue;
    consume(text, "+");
    Integer value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc::result_out_of_range) {
        return value;
    }
    return text.front() == '-' ? std::numeric_limits<Integer>::min() : std::numeric_limits<Integer>::max();
}

// The same, brought into 0 to 100.
int leading_percentage(std::string_view text);

// Removes the finite decimal number that the text begins with, after blanks.
std::optional<double> take_number(std::string_view& text);
std::optional<double> leading_number(std::string_view text);

struct bracketed_id {
    std::string_view digits;
    std::string_view rest;  // behind the closing bracket
};

// The first run of digits that stands between `opening` and `closing`: the session id of an engine's log line.
std::optional<bracketed_id> bracketed_number(std::string_view text, std::string_view opening = "[",
                                             std::string_view closing = "]");

}  // namespace trace
