#include "gui/trace/text/time_of_day.h"

#include <cstdio>
#include <ctime>

#include "common/format.h"

namespace trace {

int parse_clock(std::string_view text) {
    constexpr size_t kClockLength = 8;
    if (text.size() < kClockLength) return kNoTime;
    const std::string clock(text.substr(0, kClockLength));
    int hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(clock.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds) != 3) return kNoTime;
    return hours * 3600 + minutes * 60 + seconds;
}

std::string time_of_day_text(int seconds) {
    seconds = (seconds % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    return common::format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

int local_time_of_day(int64_t seconds) {
    const auto moment = static_cast<std::time_t>(seconds);
    const std::tm* local = std::localtime(&moment);  // Windows' C library keeps this buffer per thread
    return local ? local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec : 0;
}

std::string clock_hms_text(int64_t seconds) {
    return time_of_day_text(local_time_of_day(seconds));
}

}  // namespace trace
