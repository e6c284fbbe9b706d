// Points in time and durations, written as text and read from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// 100-nanosecond intervals since 1970-01-01 00:00:00 UTC.
using TimeValue = int64_t;
inline constexpr TimeValue kTimeValuesPerSecond = 10'000'000;

TimeValue current_time_value();

// Local time, for example "2024-03-07 09:05:01.042" or "2024-03-07T09:05:01+01:00".
std::string format_time(TimeValue time, bool with_milliseconds, char separator, bool with_utc_offset);
std::string format_time_utc(TimeValue time, bool with_milliseconds, char separator);

// Rounded to minutes, for example "less than a minute", "1 hour 30 minutes" or "2 days".
std::string format_duration(std::chrono::milliseconds duration);

// "2024-03-07 09:05:01" as UTC; what follows the seconds is ignored. Zero for any other text.
TimeValue parse_time(std::string_view text);
int64_t parse_time_seconds(std::string_view text);

// Seconds since 1970 from "Sun, 06 Nov 1994 08:49:37 GMT".
std::optional<int64_t> parse_http_date(std::string_view text);

// Seconds since 1970 from a count of seconds or an ISO 8601 date with optional time and zone, up to the year 9999.
std::optional<int64_t> parse_timestamp_text(std::string_view text);

int64_t days_from_civil(int64_t year, int month, int day);  // since 1970-01-01
bool is_leap_year(int64_t year);
