#include "gui/trace/probes/diagnosis/live_evidence.h"

#include <algorithm>
#include <cmath>

#include "common/format.h"

namespace trace {
namespace {

using common::format;

// New connections are tried so rarely that they are judged over at least this long.
constexpr int64_t kShortestSpanSeconds = 30;

// From `since` to a little past `now`: lines may have been written while the input was put together.
day_span span_since(int64_t since, int64_t now) {
    constexpr int64_t kSlackSeconds = 60;
    const int64_t last = now + kSlackSeconds;
    return {local_time_of_day(std::clamp(since, last - kSecondsPerDay + 1, now)), local_time_of_day(last)};
}

void count_addresses(const probe_history& history, const diagnosis_input& input, live_evidence& evidence) {
    const bool server_answered = evidence.server.lost < evidence.server.sent;
    int lost = 0;
    for (int number = 1; number <= input.server_count; ++number) {
        const ::probe_stats address = probe_history_stats(history, "s" + std::to_string(number), input.since);
        if (address.lost == address.sent && server_answered) continue;
        evidence.address_sent += address.sent;
        lost += address.lost;
    }
    evidence.address_loss = percentage(lost, evidence.address_sent);
}

void locate_loss(const diagnosis_input& input, live_evidence& evidence) {
    evidence.path = summarize_path_lines(input.path_lines, span_since(input.since, input.now));
    // A router that answers its own pings is not where the loss begins.
    const int router_loss = evidence.router.loss_percent;
    int& hop = evidence.path.loss_hop;
    if (hop == 1 && router_loss >= 0 && router_loss < 5) hop = 2;

    evidence.loss_hop_text = format("hop %d", hop);
    if (input.hop_addresses.contains(hop)) evidence.loss_hop_text += " (" + input.hop_addresses.at(hop) + ")";
}

std::string router_line(const live_evidence& evidence) {
    std::string line = "router " + probe_stats_text(evidence.router);
    if (evidence.router.slow > 0) line += format(" (%d took 100 ms or more)", evidence.router.slow);
    if (evidence.path.hop2_loss >= 0) line += format("; next hop after it %d%% lost", evidence.path.hop2_loss);
    return line;
}

std::string server_line(const live_evidence& evidence) {
    const std::string line = "VPN server (any address) " + probe_stats_text(evidence.server);
    if (evidence.address_sent == 0) return line;
    return line + format("; its addresses one by one %d%% of %d lost", evidence.address_loss, evidence.address_sent);
}

std::string path_text(const live_evidence& evidence) {
    const path_loss_summary& path = evidence.path;
    if (path.line_count == 0) return "no path lines";
    if (path.dest_loss == kUnmeasured) return "the server was not measured";
    if (path.loss_hop == kNoLoss) return format("no loss on the way (the server %d%% lost)", path.dest_loss);
    if (path.loss_hop > 0)
        return "loss from " + evidence.loss_hop_text + format(" on, %d%% at the server", path.dest_loss);
    if (path.dest_loss >= 90) return format("the server did not answer; the last hop that did: %d", path.last_good_hop);
    return format("the server %d%% lost, no hop before it", path.dest_loss);
}

std::string whole_text(double value) {
    return no_decimal_text(std::trunc(value));
}

std::string traffic_text(const live_evidence& evidence, const std::string& scope) {
    if (evidence.received.sent == 0) return "no samples";
    std::string text = "received " + whole_text(evidence.received.total) + " B";
    if (evidence.unacked.sent == 0) {
        text += ", retransmitted " + whole_text(evidence.retransmitted.total) + " packets";
        return scope.empty() ? text : text + " (" + scope + ")";
    }
    if (evidence.unacked.max >= 1) text += ", up to " + whole_text(evidence.unacked.max) + " B unacknowledged";
    if (evidence.backoff.max >= 1) text += ", retransmitting (backoff up to " + whole_text(evidence.backoff.max) + ")";
    return text;
}

std::string remote_text(const live_evidence& evidence) {
    const ::probe_stats& probe = evidence.remote_probe;
    std::string text;
    if (probe.sent > 0) text += format("; remote server probe %d tries, %d failed", probe.sent, probe.lost);
    if (evidence.remote_ping.sent > 0) text += "; ping to the remote server " + probe_stats_text(evidence.remote_ping);
    return text;
}

}  // namespace

live_evidence gather_evidence(const diagnosis_input& input) {
    static const probe_history kNoHistory;
    const probe_history& history = input.history ? *input.history : kNoHistory;
    const int64_t earlier = std::min(input.since, input.now - kShortestSpanSeconds);
    const auto column = [&](const char* name) { return probe_history_stats(history, name, input.since); };

    live_evidence evidence{.router = column("gw"),
                           .server = column("srv"),
                           .china = column("cn"),
                           .abroad = column("intl"),
                           .tunnel = column("tun"),
                           .new_connections = probe_history_stats(history, "conn", earlier),
                           .remote_probe = probe_history_stats(history, "rc", earlier),
                           .remote_ping = column("rp"),
                           .received = column("srvin"),
                           .retransmitted = column("retx"),
                           .unacked = column("srvunack"),
                           .backoff = column("srvback"),
                           .wifi = {input.wifi_signal, input.wifi_noise}};
    count_addresses(history, input, evidence);
    locate_loss(input, evidence);
    const double reply_limit_ms = std::max(1000.0, std::trunc(evidence.server.avg * 5));
    evidence.xray = classify_xray_lines(input.xray_lines, span_since(earlier, input.now),
                                        span_since(input.since, input.now), reply_limit_ms);
    return evidence;
}

std::vector<std::string> detail_lines(const diagnosis_input& input, const live_evidence& evidence) {
    std::vector<std::string> lines{"    diagnosis over the " + std::to_string(input.now - input.since) + " s since " +
                                   clock_hms_text(input.since) + ":"};
    const auto add = [&](const std::string& detail) { lines.push_back("      " + detail); };
    add(router_line(evidence));
    if (evidence.wifi.is_known())
        add("Wi-Fi signal " + evidence.wifi.text() + (evidence.wifi.is_weak() ? " (weak)" : ""));
    add(server_line(evidence));
    add("path to the VPN server: " + path_text(evidence));
    add("China (" + input.china_address + ") " + probe_stats_text(evidence.china) + "; international (" +
        input.intl_address + ") " + probe_stats_text(evidence.abroad));
    add("new connections to the VPN server " + probe_stats_text(evidence.new_connections) + "; tunnel " +
        probe_stats_text(evidence.tunnel));
    add("the app's connections to the VPN server: " + traffic_text(evidence, input.traffic_scope) +
        remote_text(evidence));
    for (const std::string& line : evidence.xray.lines) add("xray: " + line);
    return lines;
}

}  // namespace trace
