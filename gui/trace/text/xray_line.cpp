#include "gui/trace/text/xray_line.h"

#include <cstdio>

#include "gui/trace/text/scan.h"

namespace trace {

std::string_view xray_line_time(std::string_view line) {
    return word_at(after(line, " ").value_or(""));
}

double xray_time_of_day(std::string_view line) {
    constexpr size_t kLongestStamp = 40;
    const std::string stamp(line.substr(0, kLongestStamp));
    int hour = 0, minute = 0;
    double second = 0;
    const bool read = std::sscanf(stamp.c_str(), "%*4d/%*2d/%*2d %2d:%2d:%lf", &hour, &minute, &second) == 3;
    return read && hour <= 23 && minute < 60 && second >= 0 && second < 61 ? hour * 3600 + minute * 60 + second : -1;
}

std::string_view xray_connection_id(std::string_view line) {
    return bracketed_number(line, "] [", "] ").value_or(bracketed_id{}).digits;
}

bool is_xray_traffic_line(std::string_view line) {
    return contains_any(line, {"dispatch request to", "send packet to", "writing back UDP"});
}

xray_route split_xray_route(std::string_view route) {
    xray_route tags{.outbound = route};
    size_t earliest = std::string_view::npos;
    for (const std::string_view separator : {" -> ", " >> ", " ==> "}) {
        if (const size_t at = route.find(separator); at < earliest) {
            earliest = at;
            tags = {route.substr(0, at), route.substr(at + separator.size())};
        }
    }
    return tags;
}

}  // namespace trace
