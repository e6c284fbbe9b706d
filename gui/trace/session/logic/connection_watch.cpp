#include "gui/trace/session/logic/connection_watch.h"

#include "gui/trace/session/logic/attention_focus.h"

namespace trace {
namespace {

// These two keep the choices from flapping.
constexpr int kLeadToTakeOver = 3;  // receiving passes
constexpr double kSecondsToMoveFocus = 20;

constexpr char kWatchedServer[] = "the watched connection's server";

}  // namespace

void connection_watch::servers_changed() {
    state_.followed_server = 0;
    candidate_.reset();
    host_addresses_.clear();
    flows_.forget_vpn_totals();
}

void connection_watch::watch_connections() {
    flows_.watch();
    const std::optional<std::string> traffic = connections_.follow(world_.followers.take_recorder_lines());
    choose_watched_connection();
    if (traffic) world_.out.write_note(*traffic);
    update_path_target();
}

void connection_watch::note_attention_focus() {
    const std::string focus = world_.system.attention_focus();
    if (noted_focus_ == focus) return;
    noted_focus_ = focus;
    world_.out.write_note(attention_focus_note(focus));
    choose_watched_connection();
}

void connection_watch::choose_watched_connection() {
    const auto is_candidate = [this](const tracked_connection& one) {
        return one.can_be_watched() && is_in_focus(one);
    };
    const connection_table::value_type* best = nullptr;
    for (const auto& entry : connections_.table()) {
        const bool is_busier = !best || entry.second.receiving_passes > best->second.receiving_passes;
        if (is_busier && is_candidate(entry.second)) best = &entry;
    }

    const tracked_connection* watched = find_watched();
    if (best) {
        const bool stays = watched && is_candidate(*watched) &&
                           best->second.receiving_passes - watched->receiving_passes < kLeadToTakeOver;
        if (!stays) set_watched_connection(best->first, best->second);
    } else if (watched && !is_in_focus(*watched)) {
        world_.out.write_note(
            "watched connection: none (" + watched->identity.text +
            " is not the attention focus's, and the focus has no long-lived connection through the VPN yet)");
        state_.watched = {};
        streams_.restart_remote_ping();
    }
}

void connection_watch::set_watched_connection(const std::string& key, const tracked_connection& connection) {
    state_.watched = {key, connection.identity};
    const bool has_focus = !noted_focus_.value_or("").empty();
    world_.out.write_note("watched connection: " + connection.identity.text + " (the busiest long-lived connection" +
                          (has_focus ? " of the attention focus)" : ")"));
    streams_.restart_remote_ping();
}

const tracked_connection* connection_watch::find_watched() const {
    const auto found = connections_.table().find(state_.watched.key);
    return found == connections_.table().end() ? nullptr : &found->second;
}

bool connection_watch::is_in_focus(const tracked_connection& connection) const {
    return in_attention_focus(connection.identity.program, noted_focus_.value_or(""));
}

void connection_watch::update_path_target() {
    watched_servers servers{.busiest_server = flows_.busiest_server_address()};
    if (const auto carrier = watched_server_address()) {
        servers.watch_name = state_.watched.identity.text;
        servers.watched_server = carrier->address;
        servers.watched_reason = carrier->reason;
    }
    world_.followers.set_path_watched(servers);
}

void connection_watch::follow_simple_probing_focus() {
    if (!state_.simple_probing || state_.servers.size() < 2) return;
    const size_t wanted = followed_target_index();
    const double now = world_.out.now();
    if (wanted == state_.followed_server) {
        candidate_.reset();
    } else if (!candidate_ || candidate_->index != wanted) {
        candidate_ = {wanted, now};
    } else if (now - candidate_->since >= kSecondsToMoveFocus) {
        candidate_.reset();
        state_.followed_server = wanted;
        const probe_target& server = state_.servers[wanted];
        world_.out.write_note("simple probing follows " + server.label + " " + server.address);
        streams_.refresh_ping_targets();
    }
}

std::optional<connection_watch::carrying_server> connection_watch::watched_server_address() {
    if (!state_.watched) return std::nullopt;
    if (state_.connection.is_openvpn() && !state_.servers.empty())
        return carrying_server{state_.servers.front().address, kWatchedServer};
    if (!state_.connection.is_xray()) return std::nullopt;

    const tracked_connection* watched = find_watched();
    std::string tag = watched ? watched->outbound : "";
    if (tag.empty()) tag = world_.followers.xray_outbound_of(state_.watched.identity.destination);
    const std::string host = tag.empty() ? "" : flows_.outbound_server_host(tag);
    const std::string address = host.empty() ? "" : address_of_host(host);
    if (address.empty()) return std::nullopt;
    return carrying_server{address, kWatchedServer + (", outbound " + tag)};
}

std::string connection_watch::address_of_host(const std::string& host) {
    if (const probe_target* target = flows_.busiest_of_host(host)) return target->address;
    const auto [cached, is_new] = host_addresses_.try_emplace(host);
    if (is_new) {
        const auto addresses = resolve_host(world_.system, host);
        if (!addresses.empty()) cached->second = addresses.front().text();
    }
    return cached->second;
}

size_t connection_watch::followed_target_index() {
    if (const auto carrier = watched_server_address()) {
        if (const auto index = index_of_address(state_.servers, carrier->address)) return *index;
    }
    return index_of_address(state_.servers, flows_.busiest_server_address()).value_or(0);
}

}  // namespace trace
