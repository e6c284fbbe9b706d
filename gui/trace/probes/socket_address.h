// Socket addresses of either family, to and from text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/socket.h"

namespace trace {

using socket_address = SOCKADDR_INET;

// An IPv4 address, or an IPv6 address with or without brackets; no port and no scope.
std::optional<socket_address> parse_address(std::string_view text);

// Without port and scope; empty for a family other than IPv4 and IPv6.
std::string address_text(const socket_address& address);

bool is_ipv4_text(std::string_view text);
bool is_ipv6_text(std::string_view text);

// Waits for the system's resolver. Nothing when the look-up fails.
std::optional<std::vector<common::IpAddress>> look_up_host(const std::string& host, int socket_type);

void set_port(socket_address& address, uint16_t port);

inline bool is_ipv6(const socket_address& address) {
    return address.si_family == AF_INET6;
}

inline const sockaddr* as_sockaddr(const socket_address& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

}  // namespace trace
