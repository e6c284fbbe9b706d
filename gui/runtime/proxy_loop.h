// Notices another program sending the VPN's own connections back into the local proxy. Not synchronised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_address.h"
#include "gui/runtime/burst_window.h"

struct ProxyLoopState {
    std::vector<common::IpAddress> server_addresses;
    std::vector<common::IpAddress> local_addresses;
    BurstWindow<5> requests;
    uint32_t loop_requests = 0;  // since the last reset
    bool reported = false;
};

struct AccessLogEntry {
    std::string source;  // address and port, as logged
    std::string destination_host;
    uint16_t destination_port = 0;
    std::string tag;
};

// An address that may have brackets or a port. An IPv4-mapped address counts as IPv4.
std::optional<common::IpAddress> parse_ip_literal(std::string_view text);

// For example "... from tcp:127.0.0.1:51234 accepted tcp:203.0.113.5:443 [socks -> proxy]".
std::optional<AccessLogEntry> parse_xray_access_line(std::string_view line);

void proxy_loop_reset(ProxyLoopState& state);

// False for an unreadable or known address, and beyond 64 local or 256 server addresses.
bool proxy_loop_add_local_address(ProxyLoopState& state, std::string_view text);
bool proxy_loop_add_server_address(ProxyLoopState& state, std::string_view text);

bool proxy_loop_is_local_address(const ProxyLoopState& state, std::string_view text);  // loopback always is
bool proxy_loop_is_server_address(const ProxyLoopState& state, std::string_view text);
bool proxy_loop_is_loop_entry(const ProxyLoopState& state, const AccessLogEntry& entry);

// True for the fifth looping request within 10 s, once per reset.
bool proxy_loop_note_request(ProxyLoopState& state, int64_t ticks_ms);
