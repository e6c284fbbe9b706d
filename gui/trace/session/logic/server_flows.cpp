#include "gui/trace/session/logic/server_flows.h"

#include <algorithm>
#include <utility>

#include "gui/trace/session/logic/context_notes.h"
#include "gui/trace/session/logic/counter_growth.h"
#include "gui/trace/session/logic/probe_labels.h"
#include "gui/trace/session/logic/xray_outbounds.h"

namespace trace {
namespace {

std::string bytes_text(byte_counts bytes) {
    return "in +" + std::to_string(bytes.received) + " B, out +" + std::to_string(bytes.sent) + " B";
}

void add(std::optional<byte_counts>& sum, byte_counts more) {
    const byte_counts so_far = sum.value_or(byte_counts{});
    sum = {so_far.received + more.received, so_far.sent + more.sent};
}

}  // namespace

void server_flows::watch() {
    const std::optional<state_sample> latest = world_.system.latest_sample();
    if (latest) note_tcp_statistics(*latest);
    const state_sample sample = latest.value_or(state_sample{});

    target_flows flows = measure_sockets();
    apply_engine_counts(sample.outbound_rows, flows);

    std::vector<std::string> entries;
    std::optional<uint64_t> received_by_targets;
    for (const probe_target& server : state_.servers) {
        const target_flow& flow = flows[server.label];
        received_[server.label].add(flow.received());
        connections_[server.label].add(flow.connections);
        if (!flow.is_in_use()) continue;
        entries.push_back(server.label + flow.text());
        if (flow.bytes) received_by_targets = received_by_targets.value_or(0) + flow.received();
    }
    if (received_by_targets) remember_congestion(flows);
    if (const auto vpn = measure_vpn(sample.vpn_totals, received_by_targets)) entries.push_back(*vpn);
    if (!entries.empty()) world_.out.write_note("flows: " + common::join(entries, "; "));
}

void server_flows::note_tcp_statistics(const state_sample& sample) {
    if (std::exchange(noted_tcp_stats_, sample.tcp_stats) == sample.tcp_stats) return;
    world_.out.write_note(tcp_statistics_note(sample.tcp_stats, sample.tcp_stats_failures));
}

server_flows::target_flows server_flows::measure_sockets() {
    std::set<std::string> addresses;
    for (const probe_target& server : state_.servers) addresses.insert(server.address);

    auto previous_totals = std::exchange(socket_totals_, {});
    target_flows flows;
    for (const server_socket& socket : world_.system.sockets_to(addresses)) {
        target_flow& flow = flows[label::server(index_of_address(state_.servers, socket.address).value())];
        ++flow.connections;
        if (!socket.totals) continue;

        const std::tuple key{socket.address, socket.local_port, socket.pid};
        const byte_counts previous = previous_totals[key];
        socket_totals_[key] = *socket.totals;
        add(flow.bytes,
            {growth(previous.received, socket.totals->received), growth(previous.sent, socket.totals->sent)});
        flow.unacked = std::max(flow.unacked, socket.unacked);
        flow.timeouts = std::max(flow.timeouts, socket.timeouts);
        flow.rtt_ms = std::max(flow.rtt_ms, socket.rtt_ms);
    }
    return flows;
}

// Xray's own counts replace those of the sockets, because they cover its UDP transports too.
void server_flows::apply_engine_counts(const std::vector<OutboundBytes>& rows, target_flows& flows) {
    auto previous_rows = std::exchange(outbounds_, {});
    if (rows.empty()) return;
    for (const OutboundBytes& row : rows) outbounds_[row.name] = row;
    for (const probe_target& server : state_.servers) flows[server.label].bytes = byte_counts{};
    if (previous_rows.empty()) return;  // the first totals belong to no pass in particular

    for (const OutboundBytes& row : rows) {
        const probe_target* target = outbound_target(row.name);
        if (!target) continue;
        const OutboundBytes& previous = previous_rows[row.name];
        add(flows[target->label].bytes, {growth_across_restart(previous.bytes_in, row.bytes_in),
                                         growth_across_restart(previous.bytes_out, row.bytes_out)});
    }
}

std::string server_flows::outbound_server_host(const std::string& outbound) const {
    const auto row = outbounds_.find(outbound);
    if (row != outbounds_.end() && !row->second.tag.empty()) return row->second.tag;
    return host_in_outbound_texts(state_.connection.outbounds, outbound);
}

const probe_target* server_flows::outbound_target(const std::string& outbound) const {
    const std::string host = outbound_server_host(outbound);
    const auto index = index_of_address(state_.servers, host);
    return index ? &state_.servers[*index] : highest(connections_, host);
}

void server_flows::remember_congestion(const target_flows& flows) {
    if (noted_tcp_stats_ != tcp_stats_state::on && noted_tcp_stats_ != tcp_stats_state::partly) return;
    uint32_t unacked = 0;
    uint32_t timeouts = 0;
    for (const auto& [name, flow] : flows) {
        unacked = std::max(unacked, flow.unacked);
        timeouts = std::max(timeouts, flow.timeouts);
    }
    remember("srvunack", unacked);
    remember("srvback", timeouts);
}

// The VPN's own totals get an entry when those of the addresses do not tell the story.
std::optional<std::string> server_flows::measure_vpn(byte_counts totals, std::optional<uint64_t> received_by_targets) {
    // An unknown count leaves no previous one, so that the next known one is not taken as growth since boot.
    const std::optional<uint64_t> segments = world_.system.retransmissions();
    const std::optional<uint64_t> previous_segments = std::exchange(retransmissions_, segments);
    const uint64_t retransmitted = segments ? growth(previous_segments.value_or(*segments), *segments) : 0;
    if (!state_.connection.is_connected()) {
        vpn_received_.add(0);
        return std::nullopt;
    }

    const byte_counts previous = std::exchange(vpn_totals_, totals).value_or(totals);
    const byte_counts carried{growth_across_restart(previous.received, totals.received),
                              growth_across_restart(previous.sent, totals.sent)};
    vpn_received_.add(carried.received);
    remember("srvin", carried.received);
    remember("retx", retransmitted);

    const std::string entry = "VPN " + bytes_text(carried);
    if (!received_by_targets)
        return entry + ", retransmitted +" + std::to_string(retransmitted) + " (" + kRetransmissionScope + ")";
    if (2 * *received_by_targets < carried.received) return entry + " (more than the addresses above)";
    return std::nullopt;
}

void server_flows::remember(const char* column, uint64_t value) {
    probe_history_add(state_.history, column, world_.out.whole_seconds(), std::to_string(value));
}

const probe_target* server_flows::busiest_of_host(const std::string& host) const {
    return highest(activity(), host);
}

std::string server_flows::busiest_server_address() const {
    const probe_target* busiest = highest(activity(), std::nullopt);
    return state_.connection.is_xray() && busiest && sum_of(activity(), *busiest) > 0 ? busiest->address : "";
}

// Bytes tell more than connections do, provided that they cover most of what the VPN received.
bool server_flows::engine_counts_usable() const {
    uint64_t received = 0;
    for (const probe_target& server : state_.servers) received += sum_of(received_, server);
    return received > 0 && 2 * received >= vpn_received_.sum;
}

uint64_t server_flows::sum_of(const per_label& figures, const probe_target& target) {
    const auto found = figures.find(target.label);
    return found == figures.end() ? 0 : found->second.sum;
}

const probe_target* server_flows::highest(const per_label& figures, const std::optional<std::string>& host) const {
    const probe_target* best = nullptr;
    for (const probe_target& server : state_.servers) {
        if (host && server.host != *host) continue;
        if (!best || sum_of(figures, server) > sum_of(figures, *best)) best = &server;
    }
    return best;
}

std::string server_flows::target_flow::text() const {
    std::vector<std::string> figures;
    if (connections > 0) figures.push_back(std::to_string(connections) + " conn");
    if (bytes) figures.push_back(bytes_text(*bytes));
    if (unacked > 0) figures.push_back(std::to_string(unacked) + " B unacknowledged");
    if (timeouts > 0) figures.push_back("retransmitting (backoff " + std::to_string(timeouts) + ")");
    if (rtt_ms) figures.push_back("rtt " + std::to_string(*rtt_ms) + " ms");
    return " " + common::join(figures, ", ");
}

}  // namespace trace
