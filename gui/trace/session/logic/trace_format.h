// The frame of a trace: the lines that start and stop it, its header, and how it writes dates.
#pragma once

#include <cstdint>
#include <string>

namespace trace {

// Times are seconds since 1970. A text is empty when the time cannot be converted.
std::string local_time_text(int64_t time, const char* strftime_format);
std::string utc_offset_text(int64_t time);     // "+0100"
std::string date_and_zone_text(int64_t time);  // "2024-03-05 14:02:11 +0100"

// These end in a line feed.
std::string start_line(int64_t time);
std::string stop_line(int64_t time);

struct trace_origin {
    std::string app;
    std::string windows;
    std::string machine;
};

// The start line, the format's number, the origin and the legend.
std::string header_text(int64_t time, const trace_origin& origin, bool simple_probing);

}  // namespace trace
