#include "gui/trace/probes/clocks.h"

#include "common/format.h"
#include "common/win32.h"

namespace trace {

double clock_ms() {
    static const double frequency = [] {
        LARGE_INTEGER ticks_per_second;
        QueryPerformanceFrequency(&ticks_per_second);
        return static_cast<double>(ticks_per_second.QuadPart);
    }();
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return static_cast<double>(ticks.QuadPart) * 1000 / frequency;
}

double steady_seconds() {
    return clock_ms() / 1000;
}

double now_seconds() {
    constexpr ULONGLONG kTicksBefore1970 = 116444736000000000;
    constexpr double kTicksPerSecond = 1e7;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = ULONGLONG{now.dwHighDateTime} << 32 | now.dwLowDateTime;
    return static_cast<double>(ticks - kTicksBefore1970) / kTicksPerSecond;
}

std::string clock_text() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return common::format("%02u:%02u:%02u.%03u", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

}  // namespace trace
