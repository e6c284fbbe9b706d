// Finds and explains the stretches of a part in which the VPN server, or only its port, could not be reached.
#pragma once

#include <vector>

#include "gui/trace/analysis/finding_texts.h"

namespace trace {

inline constexpr char kLocalNetworkCause[] = "the local network (the Wi-Fi or the router)";

// Times of 30 s or more in which none of the server's addresses answered.
std::vector<finding> describe_server_outages(const trace_part& part);

// Runs of three or more failed new connections while the server answered pings.
std::vector<finding> describe_failed_connections(const trace_part& part);

}  // namespace trace
