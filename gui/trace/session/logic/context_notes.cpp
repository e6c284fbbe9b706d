#include "gui/trace/session/logic/context_notes.h"

#include "common/utf.h"
#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

std::string or_unknown(const std::string& text) {
    return text.empty() ? "?" : text;
}

std::string address_pair(const std::string& ipv4, const std::string& ipv6) {
    return ipv4 + (ipv4.empty() || ipv6.empty() ? "" : " ") + ipv6;
}

std::string summary_note(const connection_snapshot& connection) {
    std::string text = "connection: \"" + connection.name + "\" " + or_unknown(connection.type);
    if (connection.tun) text += " TUN";
    text += " " + connection.state;
    if (!connection.proxy.empty()) text += ", through " + connection.proxy;
    if (connection.killswitch) text += ", kill switch on (it may block the probes outside the tunnel)";
    if (!connection.reachability_check)
        text += std::string(", server has no ") + kTunnelEndpoint + " (no tunnel probes)";
    return text;
}

std::string xray_log_note(const connection_snapshot& connection) {
    if (connection.xray_debug) return "Xray logs at debug level to " + common::to_utf8(connection.xray_log);
    return "Xray does not log at debug level (it started before tracing was on): reconnect to see the apps' SOCKS "
           "requests and traffic";
}

std::string drovel_log_note(const connection_snapshot& connection) {
    if (connection.drovel_trace)
        return "drovel logs each connection to " + or_unknown(common::to_utf8(connection.drovel_log));
    return "drovel does not log each connection (it started before tracing was on): reconnect to see each connection's "
           "route";
}

std::string addresses_note(const probe_targets& servers) {
    std::vector<std::string> items;
    for (const probe_target& server : servers) {
        const std::string host = server.host == server.address ? "" : " (" + server.host + ")";
        items.push_back(server.label + "=" + server.address + host + " port " + std::to_string(server.port));
    }
    return "server addresses: " + common::join(items, "; ");
}

}  // namespace

std::vector<std::string> connection_notes(const connection_snapshot& connection, const probe_targets& servers) {
    if (connection.state == "none" || connection.name.empty()) return {"connection: none"};

    std::vector<std::string> notes{summary_note(connection)};
    if (!connection.outbounds.empty()) notes.push_back("transport to the VPN server: " + connection.outbounds);
    if (connection.is_connected() && (connection.is_xray() || connection.is_drovel())) {
        notes.push_back(connection.is_xray() ? xray_log_note(connection) : drovel_log_note(connection));
        if (!connection.tun) {
            notes.push_back(
                "no TUN: programs that ignore the system proxy bypass the VPN (their lines say \"outside the VPN\")");
        }
    }
    if (!servers.empty()) {
        notes.push_back(addresses_note(servers));
        if (!servers_answer_tcp(connection)) {
            notes.push_back("the VPN server's transport is UDP: no TCP connections to its port (c1.., conn)");
        }
    } else if (!connection.endpoints.empty()) {
        notes.push_back("server addresses: none could be resolved from " + connection.endpoints);
    }
    return notes;
}

std::string uplink_note(const uplink_facts& uplink) {
    const std::string addresses = address_pair(uplink.ipv4, uplink.ipv6);
    if (addresses.empty()) return "uplink: none (no default route outside the tunnel)";
    return "uplink: " + or_unknown(uplink.name) + " " + addresses + ", router " +
           (uplink.gateway.empty() ? "none" : uplink.gateway);
}

std::string tunnel_note(const tunnel_route& tunnel) {
    if (!tunnel.via_tunnel) return "tunnel interface: none (the default route is not a tunnel)";
    const std::string addresses = address_pair(tunnel.ipv4, tunnel.ipv6);
    return "tunnel interface: " + tunnel.adapter_name + (addresses.empty() ? "" : " " + addresses);
}

std::string tcp_statistics_note(tcp_stats_state state, uint32_t failures) {
    const std::string count = std::to_string(failures);
    const auto off = [](const std::string& reason) {
        return "TCP statistics: off: the VPN helper " + reason + "; the counts come from the engines' logs";
    };
    switch (state) {
        case tcp_stats_state::on:
            return "TCP statistics: on (the VPN helper turns them on for this session's programs and the VPN engine, "
                   "the trace reads them)";
        case tcp_stats_state::partly:
            return "TCP statistics: on, but the VPN helper could not turn them on for " + count +
                   " connection(s) (security software or a policy can block that)";
        case tcp_stats_state::blocked:
            return off("could not turn them on (" + count +
                       " connection(s); security software or a policy can block that)");
        case tcp_stats_state::unknown: return off("does not know the request (an older helper)");
        default: return off("did not turn them on (no answer, or it could not read the TCP table)");
    }
}

}  // namespace trace
