// Reads one of the recorder's lines about a program's connection, such as
// "- chrome tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), after 12 s: out 1.2 kB, in 45.3 kB".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/trace/analysis/trace_part.h"
#include "gui/trace/text/endpoint.h"

namespace trace {

inline constexpr char kUnknownDestination[] = "?";

// Its views point into the line.
struct flow_line {
    std::string_view app;
    std::string_view protocol;
    std::vector<endpoint> destinations;
    int local_port = 0;
    flow_route route = flow_route::outside;
    std::string_view outside_reason;
    bool local_network = false;
    bool already_open = false;
    std::string_view engine_note;
    flow_result result;
    std::vector<std::string_view> notes;
};

// Nothing when the text, which begins with the marker, is no flow line.
std::optional<flow_line> parse_flow_line(std::string_view text);

bool is_zero_count(std::string_view count);

}  // namespace trace
