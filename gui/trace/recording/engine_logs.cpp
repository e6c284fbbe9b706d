#include "gui/trace/recording/engine_logs.h"

namespace trace {
namespace {

// Nothing when there are no keys, or no counts for one of them.
template <typename Keys, typename Count>
std::optional<traffic_counts> sum_over(const Keys& keys, Count counts_of) {
    if (keys.empty()) return std::nullopt;
    traffic_counts sum{.has_packets = true};
    for (const auto& key : keys) {
        const std::optional<traffic_counts> counts = counts_of(key);
        if (!counts) return std::nullopt;
        sum += *counts;
    }
    return sum;
}

}  // namespace

void engine_logs::read_log_line(double now, engine source, std::string_view line) {
    switch (source) {
        case engine::xray: return xray.read_xray_line(now, line);
        case engine::drovel: return drovel.read_drovel_line(now, line);
        case engine::tun2proxy: return tun2proxy.read_tun2proxy_line(now, line);
    }
}

void engine_logs::prune(double now) {
    xray.prune(now);
    drovel.prune(now);
    tun2proxy.prune(now);
}

engine_view engine_logs::proxy_view(int port) const {
    engine_view view = xray.xray_view(false, port);
    return view.found ? view : drovel.drovel_view(port);
}

engine_view engine_logs::udp_view(int local_port, const std::string& destination) const {
    return engine_view_of_session(tun2proxy.tun2proxy_udp_session(local_port, destination));
}

engine_view engine_logs::engine_view_of_flow(const live_flow& flow) const {
    if (flow.route == flow_route::outside) return {};
    if (flow.route == flow_route::proxy) return proxy_view(flow.local_port);
    if (flow.udp) return udp_view(flow.local_port, flow.destination_text());
    return engine_view_of_session(tun2proxy.tcp_session(flow.local_port));
}

std::optional<traffic_counts> engine_logs::flow_counts(const live_flow& flow) const {
    if (flow.route == flow_route::outside) return std::nullopt;
    if (flow.route == flow_route::proxy)
        return sum_over(flow.local_ports, [&](int port) { return drovel.counts(port); });
    if (!flow.udp)
        return sum_over(flow.local_ports, [&](int port) { return session_counts(tun2proxy.tcp_session(port)); });

    const auto counts_to = [&](const std::string& destination) {
        return session_counts(tun2proxy.tun2proxy_udp_session(flow.local_port, destination));
    };
    return flow.destinations.empty() ? counts_to(flow.destination_text()) : sum_over(flow.destinations, counts_to);
}

engine_view engine_logs::engine_view_of_session(const tun2proxy_session* session) const {
    if (!session) return {};
    const int xray_port = session->udp ? session->udp_port : session->proxy_port;
    engine_view view = xray_port != 0 ? xray.xray_view(session->udp, xray_port) : engine_view{};
    return view.found || session->proxy_port == 0 ? view : drovel.drovel_view(session->proxy_port);
}

std::optional<traffic_counts> engine_logs::session_counts(const tun2proxy_session* session) const {
    if (!session) return std::nullopt;
    if (session->final_counts) return session->final_counts;
    if (session->udp && session->udp_port != 0) {
        if (const auto counts = xray.udp_counts(session->udp_port)) return counts;
    }
    return session->proxy_port != 0 ? drovel.counts(session->proxy_port) : std::nullopt;
}

}  // namespace trace
