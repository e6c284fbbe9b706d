#include "gui/trace/session/session_system.h"

#include "gui/connection/network_monitor.h"
#include "gui/trace/probes/socket_tables.h"
#include "gui/trace/probes/wifi.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/session/state_sampler.h"

#include <utility>

namespace trace {
namespace {

constexpr std::chrono::seconds kSamplingInterval{2};
constexpr std::chrono::seconds kFirstSampleLimit{5};
constexpr std::chrono::milliseconds kFirstSamplePoll{100};
// What a tick may wait for a reading: it writes its result line after the routes and before the sockets.
constexpr std::chrono::milliseconds kRoutePatience{100};
constexpr std::chrono::milliseconds kSocketPatience{250};

uplink_facts uplink_of(const NetworkMonitor* monitor) {
    if (!monitor) return {};
    const PrimaryRouteInfo route = monitor->primary_route_info();
    const uint64_t luid = route.ipv4_luid != 0 ? route.ipv4_luid : route.ipv6_luid;
    return {.name = route.ipv4_interface_name.empty() ? route.ipv6_interface_name : route.ipv4_interface_name,
            .ipv4 = route.ipv4_address,
            .ipv6 = route.ipv6_address,
            .gateway = monitor->gateway_ipv4(),
            .luid = luid,
            .if_index = interface_index_of_luid(luid)};
}

server_socket describe(const tcp_connection& row, std::string address) {
    server_socket socket{std::move(address), row.local_port, row.pid};
    const std::optional<tcp_connection_stats> stats = connection_estats(row);
    if (!stats) return socket;
    socket.totals = {stats->bytes_in, stats->bytes_out};
    socket.unacked = stats->unacked;
    if (stats->path_valid) {
        socket.timeouts = stats->timeouts;
        socket.rtt_ms = stats->smoothed_rtt_ms;
    }
    return socket;
}

}  // namespace

session_system::session_system(const stop_signal& stop)
    : stop_(stop),
      servers_([this] { return read_servers(); }, kSocketPatience, kFirstSampleLimit),
      uplink_([] { return uplink_of(NetworkMonitor::instance()); }, kRoutePatience, kFirstSampleLimit),
      tunnel_([] { return default_route_via_tunnel(); }, kRoutePatience, kFirstSampleLimit),
      wifi_([this] { return read_wifi(); }, kRoutePatience, kFirstSampleLimit),
      sampler_([this] { keep_sampling(); }) {}

void session_system::keep_sampling() {
    state_sampler sampler;
    while (!stop_.is_raised()) {
        state_sample sample = sampler.sample_state();
        std::unique_lock lock(mutex_);
        sample_ = std::move(sample);
        lock.unlock();
        stop_.wait(kSamplingInterval);
    }
}

std::optional<state_sample> session_system::await_sample() {
    for (auto polls = kFirstSampleLimit / kFirstSamplePoll;; --polls) {
        std::optional<state_sample> sample = latest_sample();
        if (sample || polls == 0 || stop_.wait(kFirstSamplePoll)) return sample;
    }
}

std::optional<state_sample> session_system::latest_sample() const {
    const std::lock_guard lock(mutex_);
    return sample_;
}

std::string session_system::attention_focus() const {
    return connectivity_trace::attention_focus();
}

uplink_facts session_system::uplink() const {
    return uplink_.get();
}

// Naming the adapter waits behind a slow socket table too. A reading of an earlier uplink tells nothing.
std::string session_system::wifi(uint64_t luid) const {
    {
        const std::lock_guard lock(mutex_);
        wifi_luid_ = luid;
    }
    wifi_reading reading = wifi_.get();
    return reading.luid == luid ? std::move(reading.text) : "";
}

session_system::wifi_reading session_system::read_wifi() const {
    uint64_t luid = 0;
    {
        const std::lock_guard lock(mutex_);
        luid = wifi_luid_;
    }
    return {luid, wifi_text(luid)};
}

std::vector<common::IpAddress> session_system::look_up(const std::string& host) const {
    return look_up_host(host, SOCK_STREAM).value_or(std::vector<common::IpAddress>{});
}

// The reading may be older than the question, and then may lack a newly asked address for a pass.
std::vector<server_socket> session_system::sockets_to(const std::set<std::string>& addresses) const {
    {
        const std::lock_guard lock(mutex_);
        server_addresses_ = addresses;
    }
    if (addresses.empty()) return {};
    server_reading reading = servers_.get();
    pending_retransmissions_ = reading.retransmissions;
    std::erase_if(reading.sockets, [&](const server_socket& socket) { return !addresses.contains(socket.address); });
    return std::move(reading.sockets);
}

std::optional<uint64_t> session_system::retransmissions() const {
    if (const auto taken = std::exchange(pending_retransmissions_, std::nullopt)) return *taken;
    return servers_.get().retransmissions;
}

// This process's own connections to the server are the trace's probes.
session_system::server_reading session_system::read_servers() const {
    std::set<std::string> addresses;
    {
        const std::lock_guard lock(mutex_);
        addresses = server_addresses_;
    }
    server_reading reading;
    if (!addresses.empty()) {
        for (const tcp_connection& row : established_tcp()) {
            std::string address = address_text(row.remote);
            if (row.pid != GetCurrentProcessId() && addresses.contains(address))
                reading.sockets.push_back(describe(row, std::move(address)));
        }
    }
    reading.retransmissions = retransmitted_segments();
    return reading;
}

}  // namespace trace
