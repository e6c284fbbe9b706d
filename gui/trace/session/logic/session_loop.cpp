#include "gui/trace/session/logic/session_loop.h"

#include <utility>

#include "gui/trace/session/logic/context_notes.h"
#include "gui/trace/session/logic/one_shot_probes.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr double kLongestPauseSeconds = 15;
constexpr int kTicksPerWatch = 5;
constexpr int kFocusTick = 2;
constexpr int kTicksPerRemoteProbe = 30;
constexpr int kRemoteProbeTick = 17;  // after the slot's last connection to the server has begun

}  // namespace

void session_loop::start() {
    refresh_connection();
    adapt_to_connection();
    update_path_context();
    refresh_recorder();
    watch_.note_attention_focus();
}

void session_loop::tick() {
    const bool is_even = tick_ % 2 == 0;
    const bool begins_slot = tick_ % kTicksPerSlot == 0;
    note_gap();

    if (is_even && refresh_connection()) {
        adapt_to_connection();
        if (state_.connection.is_openvpn()) streams_.restart_remote_ping();
    } else if (begins_slot) {
        refresh_network();
        streams_.keep_tunnel_probe();
    }
    if (is_even) {
        update_path_context();
        refresh_recorder();
    } else {
        watch_.note_attention_focus();
        watch_.update_path_target();
    }
    if (tick_ % kTicksPerRemoteProbe == kRemoteProbeTick) start_remote_probes(world_, state_);

    world_.followers.poll_xray_log();
    results_.write_results_line();

    if (begins_slot) results_.await_connects(start_once_probes(world_.probes, state_, tick_));
    if (tick_ % kTicksPerWatch == 0) watch_.watch_connections();
    if (tick_ % kTicksPerWatch == kFocusTick) watch_.follow_simple_probing_focus();
    check_minute();
    ++tick_;
}

void session_loop::note_gap() {
    const double now = world_.out.now();
    const double pause = now - std::exchange(previous_tick_at_, now).value_or(now);
    if (pause <= kLongestPauseSeconds) return;
    world_.out.write_note("no results for " + std::to_string(static_cast<int64_t>(pause)) + " s (the computer slept?)");
}

// True when the connection has changed.
bool session_loop::refresh_connection() {
    const std::optional<state_sample> sample = world_.system.await_sample();
    if (!sample || (std::exchange(has_sample_, true) && sample->snapshot == state_.connection)) return false;

    const bool became_connected = sample->snapshot.is_connected() && !state_.connection.is_connected();
    state_.connection = sample->snapshot;
    state_.servers = build_server_targets(world_.system, state_.connection.endpoints);
    results_.await_connects(0);
    watch_.servers_changed();
    world_.followers.follow_xray_log(state_.connection.xray_log, became_connected);
    return true;
}

void session_loop::adapt_to_connection() {
    for (const std::string& note : connection_notes(state_.connection, state_.servers)) world_.out.write_note(note);
    refresh_network();
    streams_.restart_tunnel_probe();
}

void session_loop::refresh_network() {
    const auto note_change = [this](std::optional<std::string>& noted, const std::string& note) {
        if (std::exchange(noted, note) != note) world_.out.write_note(note);
    };
    state_.uplink = world_.system.uplink();
    note_change(noted_uplink_, uplink_note(state_.uplink));
    const tunnel_route tunnel = world_.system.tunnel();
    state_.tunnel = tunnel.via_tunnel ? tunnel : tunnel_route{};
    note_change(noted_tunnel_, tunnel_note(state_.tunnel));
    streams_.refresh_ping_targets();
}

void session_loop::update_path_context() {
    world_.followers.set_path_targets(
        {state_.connection.endpoints, state_.uplink.ipv4, state_.uplink.ipv6, state_.uplink.name});
}

void session_loop::refresh_recorder() {
    const connection_snapshot& connection = state_.connection;
    world_.followers.record({.tunnel_adapter = state_.tunnel.adapter_name,
                             .tunnel_ipv4 = state_.tunnel.ipv4,
                             .tunnel_ipv6 = state_.tunnel.ipv6,
                             .xray_log = connection.xray_log,
                             .drovel_log = connection.drovel_log,
                             .tun2proxy_log = connection.tun2proxy_log,
                             .server_endpoints = {connection.listeners.begin(), connection.listeners.end()}});
}

void session_loop::check_minute() {
    const int64_t minute = world_.out.whole_seconds() / 60;
    if (minute == minute_) return;
    if (std::exchange(minute_, minute)) results_.write_minute_summary();

    const std::string wifi = world_.system.wifi(state_.uplink.luid);
    if (!wifi.empty()) world_.out.write_note("wifi: " + wifi);
    state_.wifi_signal = leading_integer(after(wifi, "Signal: ").value_or(""));
}

}  // namespace trace
