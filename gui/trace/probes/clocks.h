// The trace's clocks: a steady one for durations and schedules, and the wall clock for what is printed.
#pragma once

#include <string>

namespace trace {

// Steady, from an arbitrary start.
double clock_ms();
double steady_seconds();

// Since 1970. Jumps when the user sets the clock.
double now_seconds();

// The local time of day as HH:MM:SS.mmm, which starts every trace line.
std::string clock_text();

}  // namespace trace
