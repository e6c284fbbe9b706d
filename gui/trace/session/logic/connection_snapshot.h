// What the sampler reads about the current connection every two seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/helperclient/helper_results.h"
#include "gui/trace/text/endpoint.h"

namespace trace {

// The session starts its probes anew whenever any of this changes.
struct connection_snapshot {
    std::string state = "none";
    std::string name;
    std::string type;
    bool tun = false;
    std::string proxy;      // the URL of `listener`
    endpoint listener;      // the local SOCKS proxy; the host is empty without one
    std::string endpoints;  // the server's, as host:port items separated by commas
    bool killswitch = false;
    bool reachability_check = true;  // the server answers on the tunnel's test endpoint
    std::string outbounds;           // see transport_text
    std::wstring xray_log;           // these two for Xray only
    bool xray_debug = false;
    std::wstring drovel_log;  // these two for Sirrow and Shadowsocks only
    bool drovel_trace = false;
    std::wstring tun2proxy_log;
    std::vector<endpoint> listeners;

    bool operator==(const connection_snapshot&) const = default;

    bool is_connected() const { return state == "connected"; }
    bool is_openvpn() const { return type == "openvpn"; }
    bool is_xray() const { return type == "xray"; }
    bool is_drovel() const { return type == "sirrow" || type == "shadowsocks"; }
    bool tunnel_can_be_probed() const { return is_connected() && reachability_check; }
};

struct byte_counts {
    uint64_t received = 0;
    uint64_t sent = 0;
};

// How the helper service fared in turning on Windows' statistics for each TCP connection.
enum class tcp_stats_state { on, partly, blocked, unknown, failed };

constexpr tcp_stats_state tcp_stats_state_of(uint32_t turned_on, uint32_t failures) {
    if (failures == 0) return tcp_stats_state::on;
    return turned_on > 0 ? tcp_stats_state::partly : tcp_stats_state::blocked;
}

struct state_sample {
    connection_snapshot snapshot;
    byte_counts vpn_totals;
    tcp_stats_state tcp_stats = tcp_stats_state::failed;
    uint32_t tcp_stats_failures = 0;
    std::vector<OutboundBytes> outbound_rows;  // the tag of each is its server's address, when the helper knows it
};

}  // namespace trace
