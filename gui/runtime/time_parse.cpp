// The reading half of time_text.h.
#include <algorithm>
#include <array>

#include "common/text.h"
#include "gui/runtime/time_text.h"

namespace {

using common::consume;

constexpr int64_t kLastTimestamp = 253'402'300'799;  // 9999-12-31 23:59:59
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

int days_in_month(int year, int month) {
    constexpr std::array kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Nothing for a date or time that does not exist; a leap second does.
std::optional<int64_t> to_seconds(const CivilTime& time) {
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > days_in_month(time.year, time.month) ||
        time.hour > 23 || time.minute > 59 || time.second > 60) {
        return std::nullopt;
    }
    return days_from_civil(time.year, time.month, time.day) * 86'400 + time.hour * 3'600 + time.minute * 60 +
           time.second;
}

// Each take_ function removes what it reads from the front of the text.

size_t count_digits(std::string_view text) {
    return std::ranges::find_if_not(text, common::is_digit) - text.begin();
}

bool take_number(std::string_view& text, size_t min_digits, size_t max_digits, int& number) {
    const size_t digits = count_digits(text.substr(0, max_digits));
    if (digits < min_digits) return false;
    number = common::parse_integer<int>(text.substr(0, digits)).value_or(0);
    text.remove_prefix(digits);
    return true;
}

bool take_day_name(std::string_view& text) {
    if (text.size() < 3 || !std::ranges::all_of(text.substr(0, 3), common::is_letter)) return false;
    text.remove_prefix(3);
    return true;
}

bool take_month_name(std::string_view& text, int& month) {
    for (month = 1; month <= 12; ++month) {
        if (consume(text, kMonthNames[month - 1])) return true;
    }
    return false;
}

// `min_digits` is 2 where a field must have its leading zero, else 1.
bool take_date(std::string_view& text, size_t min_digits, CivilTime& time) {
    return take_number(text, 4, 4, time.year) && consume(text, "-") && take_number(text, min_digits, 2, time.month) &&
           consume(text, "-") && take_number(text, min_digits, 2, time.day);
}

bool take_clock(std::string_view& text, size_t min_digits, CivilTime& time) {
    return take_number(text, min_digits, 2, time.hour) && consume(text, ":") &&
           take_number(text, min_digits, 2, time.minute) && consume(text, ":") &&
           take_number(text, min_digits, 2, time.second);
}

bool take_iso_clock(std::string_view& text, CivilTime& time) {
    if (!take_number(text, 2, 2, time.hour) || !consume(text, ":") || !take_number(text, 2, 2, time.minute)) {
        return false;
    }
    if (consume(text, ":") && !take_number(text, 2, 2, time.second)) return false;
    if (!consume(text, ".")) return true;
    const size_t fraction = count_digits(text);
    text.remove_prefix(fraction);
    return fraction > 0;
}

// The whole text as a zone's seconds ahead of UTC; no zone means UTC.
std::optional<int> parse_zone(std::string_view text) {
    if (text.empty() || text == "Z" || text == "z") return 0;
    const bool behind = consume(text, "-");
    int hours = 0;
    int minutes = 0;
    if (!(behind || consume(text, "+")) || !take_number(text, 2, 2, hours)) return std::nullopt;
    if (!text.empty()) {
        consume(text, ":");
        if (!take_number(text, 2, 2, minutes) || !text.empty()) return std::nullopt;
    }
    if (hours > 23 || minutes > 59) return std::nullopt;
    return (hours * 60 + minutes) * (behind ? -60 : 60);
}

std::optional<int64_t> parse_iso_8601(std::string_view text) {
    CivilTime time;
    if (!take_date(text, 2, time)) return std::nullopt;
    const bool has_clock = consume(text, " ") || consume(text, "T") || consume(text, "t");
    if (has_clock && !take_iso_clock(text, time)) return std::nullopt;

    const std::optional<int64_t> seconds = to_seconds(time);
    const std::optional<int> zone = parse_zone(text);
    if (!seconds || !zone) return std::nullopt;
    return *seconds - *zone;
}

}  // namespace

bool is_leap_year(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Counts in 400-year eras of years that begin in March, so that the leap day comes last.
int64_t days_from_civil(int64_t year, int month, int day) {
    if (month <= 2) --year;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    const int day_of_year = (153 * (month <= 2 ? month + 9 : month - 3) + 2) / 5 + day - 1;
    return era * 146'097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year - 719'468;
}

int64_t parse_time_seconds(std::string_view text) {
    CivilTime time;
    text = common::trim(text);
    if (!take_date(text, 1, time)) return 0;
    text = common::trim(text);
    return take_clock(text, 1, time) ? to_seconds(time).value_or(0) : 0;
}

TimeValue parse_time(std::string_view text) {
    return parse_time_seconds(text) * kTimeValuesPerSecond;
}

std::optional<int64_t> parse_http_date(std::string_view text) {
    CivilTime time;
    text = common::trim(text, " \t");
    const bool matches = take_day_name(text) && consume(text, ", ") && take_number(text, 2, 2, time.day) &&
                         consume(text, " ") && take_month_name(text, time.month) && consume(text, " ") &&
                         take_number(text, 4, 4, time.year) && consume(text, " ") && take_clock(text, 2, time) &&
                         text == " GMT";
    return matches ? to_seconds(time) : std::nullopt;
}

std::optional<int64_t> parse_timestamp_text(std::string_view text) {
    text = common::trim(text, " \t\n\r");
    const std::optional<int64_t> seconds =
        count_digits(text) == text.size() ? common::parse_integer<int64_t>(text) : parse_iso_8601(text);
    return seconds && *seconds <= kLastTimestamp ? seconds : std::nullopt;
}
