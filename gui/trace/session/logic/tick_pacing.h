// How long a session rests after a tick. It reads the steady clock, so setting the wall clock never stalls a trace.
#pragma once

#include <chrono>

namespace trace {

inline constexpr std::chrono::milliseconds kTickLength{1000};

// Times in milliseconds of the steady clock. A tick that took its whole second or more is followed at once: ticks are
// not caught up.
constexpr std::chrono::milliseconds rest_after_tick(double tick_started_ms, double now_ms) {
    const double rest = tick_started_ms + static_cast<double>(kTickLength.count()) - now_ms;
    return std::chrono::milliseconds(rest > 0 ? static_cast<int64_t>(rest) : 0);
}

}  // namespace trace
