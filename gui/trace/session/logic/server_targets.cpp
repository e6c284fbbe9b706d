#include "gui/trace/session/logic/server_targets.h"

#include <algorithm>

#include "gui/trace/probes/path/probe_planning.h"
#include "gui/trace/session/logic/probe_labels.h"

namespace trace {

std::vector<common::IpAddress> resolve_host(const system_view& system, const std::string& host) {
    if (const auto literal = parse_host_address(host)) return {*literal};
    std::vector<common::IpAddress> addresses = system.look_up(host);
    std::ranges::stable_sort(addresses, {}, &common::IpAddress::is_v6);
    return addresses;
}

probe_targets build_server_targets(const system_view& system, std::string_view endpoints) {
    probe_targets targets;
    const auto is_full = [&] { return targets.size() == kMostTargets; };
    for (std::string_view item : common::split(endpoints, ',')) {
        item = common::trim(item);
        const std::string host(without_brackets(before_last(item, ":")));
        const auto port = common::parse_port(after_last(item, ":").value_or(""));
        if (host.empty() || !port || is_full()) continue;
        for (const common::IpAddress& ip : resolve_host(system, host)) {
            if (is_full() || index_of_address(targets, ip.text())) continue;
            targets.push_back({label::server(targets.size()), host, ip.text(), ip, *port});
        }
    }
    return targets;
}

std::optional<size_t> index_of_address(const probe_targets& targets, const std::string& address) {
    const auto found = std::ranges::find(targets, address, &probe_target::address);
    if (found == targets.end()) return std::nullopt;
    return found - targets.begin();
}

bool servers_answer_tcp(const connection_snapshot& connection) {
    if (connection.is_openvpn()) return connection.outbounds.starts_with("openvpn tcp");
    return !connection.is_xray() || !contains_any(connection.outbounds, {" kcp+", " mkcp+", " quic+", ": wireguard ",
                                                                         ": hysteria ", ": hysteria2 ", ": tuic "});
}

}  // namespace trace
