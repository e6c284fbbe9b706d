// The pieces of a line of Xray's log: "2024/03/05 14:02:11.123456 [Info] [1234567] proxy/socks: ...".
#pragma once

#include <string_view>

namespace trace {

// The time of day as it is written.
std::string_view xray_line_time(std::string_view line);

// The same in seconds, fraction included; -1 when the line does not begin with a date and a time.
double xray_time_of_day(std::string_view line);

// Empty when the line has none.
std::string_view xray_connection_id(std::string_view line);

// The lines that Xray writes for every request or packet.
bool is_xray_traffic_line(std::string_view line);

// An access line's bracketed route, such as "socks-in -> proxy".
struct xray_route {
    std::string_view inbound;
    std::string_view outbound;  // the whole route when it has no separator
};

xray_route split_xray_route(std::string_view route);

}  // namespace trace
