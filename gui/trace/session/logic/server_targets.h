// The addresses of the VPN server that the trace probes.
#pragma once

#include "gui/trace/session/logic/session_world.h"

namespace trace {

struct probe_target {
    std::string label;
    std::string host;     // as the connection names it
    std::string address;  // the text of `ip`
    common::IpAddress ip;
    uint16_t port = 0;
};

using probe_targets = std::vector<probe_target>;

// IPv4 first. A literal address is not looked up.
std::vector<common::IpAddress> resolve_host(const system_view& system, const std::string& host);

// The first eight distinct addresses of a list of host:port items.
probe_targets build_server_targets(const system_view& system, std::string_view endpoints);

std::optional<size_t> index_of_address(const probe_targets& targets, const std::string& address);

// False when the transport is UDP: a TCP connection to the server's port then says nothing about it.
bool servers_answer_tcp(const connection_snapshot& connection);

}  // namespace trace
