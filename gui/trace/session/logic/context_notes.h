// The notes that tell a reader which connection ran, over which network, and what the probes could expect.
#pragma once

#include "gui/trace/session/logic/server_targets.h"

namespace trace {

std::vector<std::string> connection_notes(const connection_snapshot& connection, const probe_targets& servers);
std::string uplink_note(const uplink_facts& uplink);
std::string tunnel_note(const tunnel_route& tunnel);
std::string tcp_statistics_note(tcp_stats_state state, uint32_t failures);

}  // namespace trace
