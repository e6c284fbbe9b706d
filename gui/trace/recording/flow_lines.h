// The lines about a flow. Those that begin with "T " go into the trace, where the analysis reads them back.
#pragma once

#include <optional>
#include <string>

#include "gui/trace/recording/engine_logs.h"

namespace trace {

std::string process_line(const live_flow& flow);
std::string announcement_line(const live_flow& flow);

// For a further destination of a UDP flow.
std::string destination_line(const live_flow& flow, const endpoint& destination, const engine_view& view);

// How the flow went; one that still has a socket is shown as open.
std::string closing_line(double now, const live_flow& flow, const std::optional<traffic_counts>& counts,
                         const engine_logs& logs);

// For the session: "C", id, description, protocol, host, port, route, bytes in, bytes out, the engine's destination
// key, program path, Xray's outbound, drovel's remote and its address, and 1 when the counts are known; with tabs.
std::string state_line(uint64_t id, const live_flow& flow, const std::optional<traffic_counts>& counts);

}  // namespace trace
