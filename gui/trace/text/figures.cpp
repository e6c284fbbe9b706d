#include "gui/trace/text/figures.h"

#include <cmath>

#include "common/format.h"

namespace trace {

int percentage(int64_t part, int64_t total) {
    return total > 0 ? static_cast<int>(part * 100 / total) : kUnmeasured;
}

std::string round_ms_text(double milliseconds) {
    return milliseconds < 10 ? one_decimal_text(milliseconds) : no_decimal_text(std::floor(milliseconds + 0.5));
}

std::string one_decimal_text(double value) {
    return common::format("%.1f", value);
}

std::string no_decimal_text(double value) {
    return common::format("%.0f", value);
}

std::string count_text(uint64_t count, std::string_view one, std::string_view several) {
    return std::to_string(count).append(count == 1 ? one : several);
}

std::string format_size(uint64_t bytes) {
    const auto size = static_cast<double>(bytes);
    if (size < 1e3) return std::to_string(bytes) + " B";
    if (size < 1e6) return one_decimal_text(size / 1e3) + " kB";
    if (size < 1e9) return one_decimal_text(size / 1e6) + " MB";
    return one_decimal_text(size / 1e9) + " GB";
}

std::string format_packets(uint64_t count, uint64_t bytes) {
    return count_text(count, " packet (", " packets (") + format_size(bytes) + ")";
}

std::string format_seconds(double seconds) {
    seconds = std::fmax(seconds, 0);
    return (seconds < 10 ? one_decimal_text(seconds) : no_decimal_text(seconds)) + " s";
}

std::string format_short_duration(double seconds) {
    return seconds < 1 ? no_decimal_text(std::fmax(seconds, 0) * 1000) + " ms" : format_seconds(seconds);
}

}  // namespace trace
