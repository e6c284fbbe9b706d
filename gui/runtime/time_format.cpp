// The writing half of time_text.h.
#include <cstdlib>

#include "common/format.h"
#include "gui/runtime/host.h"
#include "gui/runtime/time_text.h"

namespace {

using namespace std::chrono;
using TimeSpan = duration<TimeValue, std::ratio<1, kTimeValuesPerSecond>>;

std::string format_civil(milliseconds since_1970, bool with_milliseconds, char separator) {
    const days day = floor<days>(since_1970);
    const year_month_day date{sys_days(day)};
    const hh_mm_ss time(since_1970 - day);
    std::string text =
        common::format("%04d-%02u-%02u%c%02d:%02d:%02d", int(date.year()), unsigned(date.month()), unsigned(date.day()),
                       separator, int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
    if (with_milliseconds) text += common::format(".%03d", int(time.subseconds().count()));
    return text;
}

std::string format_utc_offset(int64_t offset_seconds) {
    const auto offset_minutes = static_cast<int>(std::abs(offset_seconds) / 60);
    return common::format("%c%02d:%02d", offset_seconds < 0 ? '-' : '+', offset_minutes / 60, offset_minutes % 60);
}

std::string count_of(uint64_t count, const char* unit) {
    return std::to_string(count) + ' ' + unit + (count == 1 ? "" : "s");
}

}  // namespace

TimeValue current_time_value() {
    return floor<TimeSpan>(system_clock::now().time_since_epoch()).count();
}

std::string format_time(TimeValue time, bool with_milliseconds, char separator, bool with_utc_offset) {
    const std::optional<int64_t> offset = host::utc_offset_at(time / kTimeValuesPerSecond);
    if (!offset) return format_time_utc(time, with_milliseconds, separator);
    const milliseconds local = duration_cast<milliseconds>(TimeSpan(time)) + seconds(*offset);
    return format_civil(local, with_milliseconds, separator) + (with_utc_offset ? format_utc_offset(*offset) : "");
}

std::string format_time_utc(TimeValue time, bool with_milliseconds, char separator) {
    return format_civil(duration_cast<milliseconds>(TimeSpan(time)), with_milliseconds, separator);
}

std::string format_duration(milliseconds span) {
    constexpr uint64_t kMinutesPerDay = 24 * 60;
    const auto bits = static_cast<uint64_t>(span.count());
    const uint64_t whole_minutes = ((span.count() < 0 ? -bits : bits) + 30'000) / 60'000;

    if (whole_minutes < 1) return "less than a minute";
    if (whole_minutes < 60) return count_of(whole_minutes, "minute");
    if (whole_minutes >= 2 * kMinutesPerDay) {
        return count_of((whole_minutes + kMinutesPerDay / 2) / kMinutesPerDay, "day");
    }
    const std::string whole_hours = count_of(whole_minutes / 60, "hour");
    return whole_minutes % 60 == 0 ? whole_hours : whole_hours + ' ' + count_of(whole_minutes % 60, "minute");
}
