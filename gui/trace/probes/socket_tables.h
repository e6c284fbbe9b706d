// Which programs hold which sockets, and how each TCP connection fares. Every call takes a fresh reading.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gui/trace/probes/socket_address.h"

namespace trace {

// Windows' numbers for the TCP states that matter here.
enum class tcp_state : uint32_t { listen = 2, established = 5, time_wait = 11, deleted = 12 };

struct tcp_connection {
    socket_address local{};  // the ports inside the addresses are 0
    socket_address remote{};
    uint16_t local_port = 0;
    uint16_t remote_port = 0;
    uint32_t pid = 0;
    tcp_state state{};
};

struct udp_endpoint {
    socket_address local{};
    uint16_t local_port = 0;
    uint32_t pid = 0;
};

struct tcp_connection_stats {
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
    uint32_t unacked = 0;
    bool path_valid = false;  // the two figures below were read
    uint32_t timeouts = 0;    // retransmission time-outs in a row
    uint32_t smoothed_rtt_ms = 0;
};

// IPv4 first, then IPv6. A table that cannot be read gives no rows.
std::vector<tcp_connection> tcp_sockets();
std::vector<tcp_connection> established_tcp();
std::vector<udp_endpoint> udp_endpoints();

// Of all TCP of this computer.
uint64_t retransmitted_segments();

// Nothing unless the helper service has had Windows collect statistics for this connection.
std::optional<tcp_connection_stats> connection_estats(const tcp_connection& connection);

}  // namespace trace
