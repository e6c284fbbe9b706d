#include "gui/settings/model/thread_time.h"

#include <windows.h>

#include <cstdint>

namespace {

// FILETIME counts hundreds of nanoseconds.
std::chrono::nanoseconds duration_of(const FILETIME& time) {
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return std::chrono::nanoseconds(ticks * 100);
}

}  // namespace

std::chrono::nanoseconds thread_processor_time() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return {};
    return duration_of(kernel) + duration_of(user);
}
