// How the trace prints times, sizes and shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trace {

// Loss percentages travel as this when nothing was measured.
inline constexpr int kUnmeasured = -1;

// The whole percentage; kUnmeasured when there is no total.
int percentage(int64_t part, int64_t total);

// A probe's time: one decimal below 10 ms, whole milliseconds from there on.
std::string round_ms_text(double milliseconds);
std::string one_decimal_text(double value);
std::string no_decimal_text(double value);

// The number followed by the words that agree with it.
std::string count_text(uint64_t count, std::string_view one, std::string_view several);

std::string format_size(uint64_t bytes);
std::string format_packets(uint64_t count, uint64_t bytes);
std::string format_seconds(double seconds);
std::string format_short_duration(double seconds);

}  // namespace trace
