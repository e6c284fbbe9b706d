#include "gui/trace/recording/socket_sampler.h"

#include "gui/trace/probes/adapters.h"
#include "gui/trace/recording/address_classes.h"

namespace trace {
namespace {

constexpr double kStatisticsSeconds = 1;
constexpr double kAdapterSeconds = 5;
constexpr double kAdapterSecondsAfterMiss = 1;

}  // namespace

void socket_sampler::sample(double now) {
    processes_.prune(now);
    refresh_adapters(now, kAdapterSeconds);
    const std::vector<tcp_connection> connections = tcp_sockets();
    model_.set_listeners(listeners(now, connections));

    const bool statistics_due = now - statistics_time_ >= kStatisticsSeconds;
    if (statistics_due) statistics_time_ = now;
    for (const tcp_connection& connection : connections) sample_connection(now, connection, statistics_due);

    for (const udp_endpoint& socket : udp_endpoints()) {
        auto sample = sample_of(now, socket.pid, socket.local, socket.local_port);
        if (!sample) continue;
        sample->udp = true;
        sockets_.record_socket(now, std::move(*sample));
    }
    sockets_.end_round(now);
}

std::set<endpoint> socket_sampler::listeners(double now, const std::vector<tcp_connection>& connections) {
    std::set<endpoint> found = config_.server_endpoints;
    for (const tcp_connection& socket : connections) {
        if (socket.state != tcp_state::listen || !processes_.lookup(socket.pid, now).own_engine) continue;
        const std::string address = address_text(socket.local);
        if (is_loopback(address) || is_unspecified_address(address)) found.insert({address, socket.local_port});
    }
    return found;
}

void socket_sampler::sample_connection(double now, const tcp_connection& connection, bool with_statistics) {
    if (connection.state == tcp_state::listen || connection.state == tcp_state::deleted) return;
    auto sample = sample_of(now, connection.pid, connection.local, connection.local_port);
    if (!sample) return;
    sample->remote_address = address_text(connection.remote);
    sample->remote_port = connection.remote_port;
    sample->established = connection.state >= tcp_state::established && connection.state <= tcp_state::time_wait;
    if (with_statistics && connection.state == tcp_state::established) {
        if (const auto statistics = connection_estats(connection)) {
            sample->has_stats = true;
            sample->bytes_in = statistics->bytes_in;
            sample->bytes_out = statistics->bytes_out;
        }
    }
    sockets_.record_socket(now, std::move(*sample));
}

std::optional<socket_sample> socket_sampler::sample_of(double now, uint32_t pid, const socket_address& local,
                                                       int local_port) {
    const process_info& process = processes_.lookup(pid, now);
    if (!process.counted) return std::nullopt;
    const std::string address = address_text(local);
    return socket_sample{.pid = pid,
                         .process_name = process.name,
                         .process_path = process.path,
                         .local_address = address,
                         .local_port = local_port,
                         .adapter = adapter_name_of(now, address)};
}

std::string socket_sampler::adapter_name_of(double now, const std::string& address) {
    const bool of_tunnel = address == config_.tunnel_ipv4 || address == config_.tunnel_ipv6;
    if (of_tunnel && !config_.tunnel_adapter.empty()) return config_.tunnel_adapter;
    if (is_unspecified_address(address)) return "";
    if (!adapter_names_.contains(address)) refresh_adapters(now, kAdapterSecondsAfterMiss);
    const std::string* name = find_value(adapter_names_, address);
    return name ? *name : "";
}

void socket_sampler::refresh_adapters(double now, double oldest_allowed) {
    if (now - adapters_time_ < oldest_allowed) return;
    adapter_names_ = adapter_names_by_address();
    adapters_time_ = now;
}

}  // namespace trace
