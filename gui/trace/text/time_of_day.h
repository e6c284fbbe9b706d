// Times of day, in seconds since midnight. Trace lines carry no date, so distances wrap at midnight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trace {

inline constexpr int kSecondsPerDay = 86400;
inline constexpr int kNoTime = -1;

// How long after `from` the clock next shows `to`.
constexpr int elapsed_seconds(int from, int to) {
    return to >= from ? to - from : to - from + kSecondsPerDay;
}

// A stretch of the day, both ends included, which may run past midnight.
struct day_span {
    int first = 0;
    int last = 0;

    bool holds(int second) const {
        return second >= 0 && elapsed_seconds(first, second) <= elapsed_seconds(first, last);
    }
};

// Of a text that begins with HH:MM:SS; kNoTime for any other.
int parse_clock(std::string_view text);

// HH:MM:SS.
std::string time_of_day_text(int seconds);

// The local time of day at a moment given in seconds since 1970; midnight when it cannot be converted.
int local_time_of_day(int64_t seconds);
std::string clock_hms_text(int64_t seconds);

}  // namespace trace
