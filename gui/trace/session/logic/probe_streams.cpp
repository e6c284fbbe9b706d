#include "gui/trace/session/logic/probe_streams.h"

#include <tuple>
#include <utility>

#include "gui/trace/probes/path/probe_planning.h"
#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

constexpr double kPingInterval = 1;
constexpr double kSparsePingInterval = 5;
constexpr double kIntervalsUntilSilent = 2.5;

struct outside_ping {
    std::string name;
    std::string address;
    double interval = kPingInterval;
};

std::vector<outside_ping> plan_outside_pings(const session_state& state) {
    std::vector<outside_ping> pings;
    if (!state.uplink.gateway.empty()) pings.push_back({label::kRouter, state.uplink.gateway});
    for (const probe_target& server : state.servers) {
        const bool is_sparse = state.simple_probing && server.label != label::server(state.followed_server);
        pings.push_back({server.label, server.address, is_sparse ? kSparsePingInterval : kPingInterval});
    }
    pings.push_back({label::kChina, kChinaAddress});
    pings.push_back({label::kAbroad, kAbroadAddress});
    return pings;
}

auto figures_of(const probe_stats& stats) {
    return std::tie(stats.replies, stats.lost, stats.total_ms, stats.last);
}

}  // namespace

void probe_streams::refresh_ping_targets() {
    const std::string signature = ping_signature();
    if (std::exchange(signature_, signature) == signature) return;
    for (const std::string& name : std::exchange(outside_pings_, {})) remove_ping_target(name);

    const std::vector<outside_ping> pings = plan_outside_pings(state_);
    const auto count = static_cast<int>(pings.size());
    for (int index = 0; index < count; ++index) {
        const outside_ping& ping = pings[index];
        outside_pings_.push_back(ping.name);
        if (const auto target = parse_host_address(ping.address)) {
            start_ping(ping.name,
                       {*target, state_.uplink.source_for(*target), ping_phase(index, count), ping.interval});
        }
    }
}

void probe_streams::restart_remote_ping() {
    remove_ping_target(label::kRemotePing);
    const auto target = parse_host_address(state_.watched.identity.remote.host);
    if (target && state_.connection.is_openvpn()) start_ping(label::kRemotePing, {.target = *target});
}

void probe_streams::restart_tunnel_probe() {
    world_.probes.stop_tunnel_probe();
    state_.tun_probe_started = state_.connection.tunnel_can_be_probed();
    if (state_.tun_probe_started) world_.probes.start_tunnel_probe(state_.connection.proxy);
    readings_[label::kTunnel] = {world_.out.now()};
}

void probe_streams::keep_tunnel_probe() {
    if (!state_.tun_probe_started || world_.probes.tunnel_stats()) return;
    world_.out.write_note("restarting the tun probe");
    restart_tunnel_probe();
}

std::string probe_streams::latest_result(const std::string& name, minute_tallies& minute) {
    const double now = world_.out.now();
    const auto stats = name == label::kTunnel ? world_.probes.tunnel_stats() : world_.probes.ping_stats(name);
    reading& last = readings_.try_emplace(name, reading{now}).first->second;
    if (!stats || figures_of(*stats) == figures_of(last.stats)) {
        return now - last.changed_at > kIntervalsUntilSilent * last.interval ? kNoAnswer : kNoNewResult;
    }
    minute.count_progress(name, last.stats, *stats);
    last.last_value = stats->lost > last.stats.lost ? kNoAnswer : stats->last;
    last.changed_at = stats->updated_at;
    last.stats = *stats;
    return last.last_value;
}

std::string probe_streams::standing_result(const std::string& name, const std::string& value) const {
    const reading& last = readings_.at(name);
    const bool stands = value == kNoNewResult && last.interval > kPingInterval && !last.last_value.empty();
    return stands ? last.last_value : value;
}

std::string probe_streams::ping_signature() const {
    std::string signature = state_.uplink.key();
    for (const probe_target& server : state_.servers) signature += " " + server.address;
    if (state_.simple_probing) signature += " simple " + std::to_string(state_.followed_server);
    return signature;
}

void probe_streams::start_ping(const std::string& name, const ping_order& order) {
    world_.probes.start_ping(name, order);
    readings_[name] = {world_.out.now(), order.interval};
}

void probe_streams::remove_ping_target(const std::string& name) {
    world_.probes.stop_ping(name);
    readings_.erase(name);
}

}  // namespace trace
