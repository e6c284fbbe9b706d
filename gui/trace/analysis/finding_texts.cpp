#include "gui/trace/analysis/finding_texts.h"

#include <algorithm>

#include "common/format.h"
#include "common/text.h"
#include "gui/trace/analysis/connection_texts.h"

namespace trace {
namespace {

using common::format;

constexpr int kTroublePercent = 5;
constexpr int kHopTableDelaySeconds = 60;

std::string hop_text_in(const path_summary& summary, int hop) {
    const auto router = summary.answered_by.find(hop);
    return "hop " + std::to_string(hop) + (router == summary.answered_by.end() ? "" : " (" + router->second + ")");
}

// What the probes saw while a connection was silent.
struct stall_figures {
    probe_tally router, server, tunnel;  // the first two count every second, probed or not
    double usual_server_seconds = 0;     // over the whole part
};

stall_figures measure_stall(const trace_part& part, const xray_silence& silence) {
    const bool timed = silence.from >= 0 && silence.replied_at >= 0;
    stall_figures figures;
    int answers = 0;
    double sum_ms = 0;
    for (const probe_sample& sample : part.samples) {
        if (!sample.counted || sample.after_gap) continue;
        answers += sample.srv.answered();
        sum_ms += sample.srv.ms;
        if (!timed || !day_span{silence.from, silence.replied_at}.holds(sample.time)) continue;
        figures.router.add(sample.gw.lost());
        figures.server.add(sample.srv.lost());
        figures.tunnel.add_if_measured(sample.tun);
    }
    if (answers > 0) figures.usual_server_seconds = sum_ms / answers / 1000;
    return figures;
}

bool failed_then(const probe_tally& probe) {
    return probe.lost >= 2 && probe.lost_at_least(20);
}

std::string share_of_seconds_text(const probe_tally& probe) {
    return format("%d of its %d s", probe.lost, probe.echoes);
}

// The text goes on from the opening of the finding.
finding explain_stall(const stall_figures& seen, const xray_silence& silence, const std::string& destination) {
    const std::string stopped = destination + " stopped answering";
    if (failed_then(seen.router)) {
        return {", while the router did not answer in " + share_of_seconds_text(seen.router) + ".",
                "the local network (the Wi-Fi or the router), at the time " + stopped};
    }
    if (failed_then(seen.server)) {
        return {", while the VPN server's addresses did not answer in " + share_of_seconds_text(seen.server) + ".",
                "the line to the VPN server, at the time " + stopped};
    }
    const double reply = silence.reply_after_dial_s;
    if (silence.dials > 0 && reply >= 0 && reply <= std::max(1.0, 5 * seen.usual_server_seconds)) {
        return {format(". Xray dialed again, and the new connection was answered %.2f s later: the connection through "
                       "the VPN had stopped carrying its replies.",
                       reply),
                "the VPN connection: it stopped carrying " + destination +
                    "'s replies, and a new one was answered at once"};
    }
    if (failed_then(seen.tunnel)) {
        return {
            format(", while the probe through the tunnel got no answer in %d of %d tries.", seen.tunnel.lost,
                   seen.tunnel.echoes),
            "the VPN connection or the VPN server: the probe through the tunnel got no answer either while " + stopped};
    }
    std::string text = seen.router.echoes > 0 ? " while the line to the VPN server and the tunnel worked" : "";
    if (silence.dials > 0)
        text += format("; Xray's new %s got no reply either", silence.dials == 1 ? "connection" : "connections");
    return {text + ": past the VPN server (its path to the server, or the server itself).",
            "past the VPN server: " + stopped + " while the line and the VPN worked"};
}

}  // namespace

line_summary probe_summary(const trace_part& part) {
    constexpr std::pair<const char*, const char*> kProbes[] = {
        {"gw", "router"}, {"srv", "VPN server"}, {"tun", "tunnel"}};
    std::vector<std::string> losses;
    bool trouble = !part.outages.empty();
    for (const auto& [probe, name] : kProbes) {
        const auto tally = part.probe_tallies.find(probe);
        if (tally == part.probe_tallies.end()) continue;
        const int loss = percentage(tally->second.lost, tally->second.echoes);
        losses.push_back(format("%s %d%% lost", name, loss));
        trouble |= loss >= kTroublePercent;
    }
    return {"The line: " + (losses.empty() ? "no probe results" : common::join(losses, ", ")) +
                (part.outages.empty() ? "; no outages." : "; outages: " + common::join(part.outages, "; ") + "."),
            trouble};
}

std::string connection_kind_text(const trace_part& part) {
    static const std::map<std::string, std::string> kNames{
        {"xray", "XTLS"}, {"sirrow", "SRW (Sirrow)"}, {"shadowsocks", "SRW (Shadowsocks)"}, {"openvpn", "OpenVPN"}};
    const std::string& type = part.connection_type;
    const std::string name = kNames.contains(type) ? kNames.at(type) : type;
    if (!is_proxy_engine_type(part)) return name;
    return name + (part.tun_mode ? ", TUN mode" : ", without TUN mode");
}

std::string hop_text(const trace_part& part, int hop) {
    const auto newest = std::find_if(part.path_summaries.rbegin(), part.path_summaries.rend(),
                                     [&](const path_summary& summary) { return summary.answered_by.contains(hop); });
    return hop_text_in(newest == part.path_summaries.rend() ? path_summary{} : *newest, hop);
}

std::string path_end_text(const trace_part& part, day_span outage) {
    const int latest = elapsed_seconds(outage.first, outage.last) + kHopTableDelaySeconds;
    for (const path_summary& summary : part.path_summaries) {
        const bool about_outage =
            summary.target == "while the server did not answer" || summary.target == "the last seconds";
        if (about_outage && summary.last_answering_hop != 0 && elapsed_seconds(outage.first, summary.time) <= latest) {
            return " The way to it ended after " + hop_text_in(summary, summary.last_answering_hop) + ".";
        }
    }
    return "";
}

finding describe_stall(const trace_part& part, const app_connection& connection) {
    const xray_silence& silence = connection.silence;
    const std::string destination = destination_text(connection);
    const bool direct = is_direct_by_rules(connection);
    const std::string stopped =
        destination + " stopped answering " + (direct ? "when reached directly" : "through the VPN");
    std::string opening = stopped + " for " + silence_duration_text(silence);
    if (silence.from >= 0 && silence.replied_at >= 0) {
        opening += " (" + time_of_day_text(silence.from) + " to " + time_of_day_text(silence.replied_at) + ")";
    }
    if (direct) {
        return {opening + ": the destination, or the path from this network.",
                "not the VPN: " + stopped + " (the connection's rules send it around the VPN)"};
    }
    const finding explained = explain_stall(measure_stall(part, silence), silence, destination);
    return {opening + explained.text, explained.cause};
}

}  // namespace trace
