// Sorts the lines of Xray's log, which holds its access records and its messages together.
#pragma once

#include <string_view>

// Whether the line belongs in the program's log. The detail that only the connectivity trace asked for does not.
bool is_xray_line_worth_relaying(std::string_view line, bool show_routing_decisions, bool debug_for_trace);

// Whether the line tells that a server turned a connection down, as servers do when the clocks differ too much.
bool is_xray_rejection(std::string_view line);
