#include "gui/trace/recording/live_model.h"

#include <algorithm>

#include "gui/trace/recording/address_classes.h"

namespace trace {
namespace {

// mDNS, SSDP, LLMNR, WS-Discovery and NetBIOS.
bool is_discovery_port(int port) {
    constexpr int kPorts[] = {5353, 1900, 5355, 3702, 137, 138};
    return std::ranges::count(kPorts, port) > 0;
}

std::string flow_key(const live_flow& flow) {
    return std::to_string(flow.pid) + (flow.udp ? "|udp|" : "|tcp|") + flow.destination_text() + "|" +
           std::string(route_name(flow.route)) + (flow.udp ? "|" + std::to_string(flow.local_port) : "");
}

}  // namespace

traffic_counts live_model::socket_entry::deltas() const {
    return {.bytes_in = sample.bytes_in - std::min(sample.bytes_in, baseline_in),
            .bytes_out = sample.bytes_out - std::min(sample.bytes_out, baseline_out)};
}

void live_model::socket_seen(double now, const socket_sample& sample) {
    socket_entry& socket = sockets_.try_emplace(sample.sample_id, socket_entry{.first_seen = now}).first->second;
    socket.sample = sample;
    if (sample.baseline) {
        socket.baseline_in = sample.bytes_in;
        socket.baseline_out = sample.bytes_out;
    }
    socket.connected |= sample.established;
    attach_socket(now, socket);
    if (live_flow* flow = find_value(flows_, socket.flow_id)) flow->connected |= socket.connected;
}

void live_model::socket_gone(double now, const socket_sample& sample) {
    socket_seen(now, sample);
    socket_entry socket = std::move(sockets_.extract(sample.sample_id).mapped());
    // As if every wait were over, so that a short-lived socket still becomes a flow.
    attach_socket(std::max(now, socket.first_seen + destination_wait() + 1), socket);

    live_flow* flow = find_value(flows_, socket.flow_id);
    if (!flow) return;
    flow->gone_counts += socket.deltas();
    flow->stats_incomplete |= !sample.has_stats;
    flow->socket_ids.erase(sample.sample_id);
    if (!flow->is_live()) flow->ended_at = now;
}

// A socket that cannot be judged yet is left as it is, for a later try.
void live_model::attach_socket(double now, socket_entry& socket) {
    if (socket.ignored || socket.flow_id != 0) return;
    auto route = socket.sample.udp ? route_of_udp_socket(socket) : route_of_tcp_socket(now - socket.first_seen, socket);
    if (!route) return;
    socket.flow_id = flow_for(socket, std::move(*route));
    live_flow& flow = flows_.at(socket.flow_id);
    flow.socket_ids.insert(socket.sample.sample_id);
    flow.local_ports.insert(socket.sample.local_port);
    flow.connected |= socket.connected;
}

// Only tun2proxy's log tells where a UDP socket sends to.
std::optional<live_model::socket_route> live_model::route_of_udp_socket(socket_entry& socket) const {
    const std::vector<std::string> destinations = logs_.tun2proxy.udp_destinations(socket.sample.local_port);
    if (destinations.empty()) return std::nullopt;
    socket.ignored = is_discovery_port(socket.sample.local_port);
    if (socket.ignored) return std::nullopt;
    return socket_route{flow_route::tun, split_endpoint(destinations.front())};
}

std::optional<live_model::socket_route> live_model::route_of_tcp_socket(double age, socket_entry& socket) const {
    const socket_sample& sample = socket.sample;
    const std::string remote(strip_v4_mapped(sample.remote_address));
    if (is_unspecified_address(remote)) return std::nullopt;
    const bool stays_here = is_loopback(remote);
    socket.ignored = is_special_address(remote) || (stays_here && !is_local_proxy_port(sample.remote_port));
    if (socket.ignored) return std::nullopt;

    if (stays_here) {
        engine_view view = logs_.proxy_view(sample.local_port);
        const auto destination = split_endpoint(view.destination);
        if (!destination && age < destination_wait()) return std::nullopt;
        return socket_route{flow_route::proxy, destination, std::move(view)};
    }
    if (sample.adapter.empty() && age < options_.announce_wait) return std::nullopt;
    const bool through_tunnel = !sample.adapter.empty() && sample.adapter == options_.tunnel_adapter;
    return socket_route{through_tunnel ? flow_route::tun : flow_route::outside, endpoint{remote, sample.remote_port}};
}

bool live_model::is_local_proxy_port(int port) const {
    return std::ranges::any_of(listeners_, [&](const endpoint& listener) {
        const std::string_view host = strip_v4_mapped(listener.host);
        return listener.port == port && (is_loopback(host) || is_unspecified_address(host) || host == "*");
    });
}

uint64_t live_model::flow_for(const socket_entry& socket, socket_route route) {
    const socket_sample& sample = socket.sample;
    live_flow flow{.pid = sample.pid,
                   .name = sample.process_name.empty() ? "pid " + std::to_string(sample.pid) : sample.process_name,
                   .path = sample.process_path,
                   .udp = sample.udp,
                   .destination = std::move(route.destination),
                   .route = route.route,
                   .adapter = sample.adapter,
                   .local_port = sample.local_port,
                   .already_open = sample.at_start,
                   .first_seen = socket.first_seen,
                   .view = std::move(route.view)};
    flow.key = flow_key(flow);
    const auto [entry, is_new] = flow_ids_.try_emplace(flow.key, next_flow_id_);
    if (is_new) flows_.emplace(next_flow_id_++, std::move(flow));
    return entry->second;
}

// From Windows' statistics when every socket had them, else from the engines.
std::optional<traffic_counts> live_model::counts_of(const live_flow& flow) const {
    const auto has_stats = [&](uint64_t id) { return sockets_.at(id).sample.has_stats; };
    if (flow.stats_incomplete || !std::ranges::all_of(flow.socket_ids, has_stats)) return logs_.flow_counts(flow);
    traffic_counts counts = flow.gone_counts;
    for (const uint64_t id : flow.socket_ids) counts += sockets_.at(id).deltas();
    return counts;
}

}  // namespace trace
