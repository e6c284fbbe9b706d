#include "gui/trace/analysis/network_outages.h"

#include <algorithm>
#include <span>

#include "gui/trace/analysis/connection_texts.h"

namespace trace {
namespace {

constexpr int kShortestOutageSeconds = 30;
constexpr int kLongestStepSeconds = 5;
constexpr int kLeastFailedTries = 3;
constexpr int kSecondsBetweenTries = 10;

using stretch = std::span<const probe_sample>;

int seconds_across(stretch samples) {
    return elapsed_seconds(samples.front().time, samples.back().time);
}

probe_tally tally_of(stretch samples, probe_value probe_sample::*column) {
    probe_tally tally;
    for (const probe_sample& sample : samples) tally.add_if_measured(sample.*column);
    return tally;
}

bool mostly_answered(const probe_tally& probe) {
    return probe.echoes > 0 && probe.answered() >= probe.lost;
}

std::string servers_text(const trace_part& part) {
    if (part.server_address_count < 2) return "the VPN server";
    return "the VPN server's " + std::to_string(part.server_address_count) + " addresses";
}

// The outage that begins with the first sample; it ends with its last unanswered ping.
stretch outage_at_start_of(stretch samples) {
    size_t length = 1;
    for (size_t next = 1; next < samples.size(); ++next) {
        const probe_sample& sample = samples[next];
        const int step = elapsed_seconds(samples[next - 1].time, sample.time);
        if (sample.after_gap || sample.srv.answered() || step > kLongestStepSeconds) break;
        if (sample.srv.lost()) length = next + 1;
    }
    return samples.first(length);
}

finding describe_outage(const trace_part& part, stretch outage) {
    const std::string head = "From " + time_of_day_text(outage.front().time) + ", for " +
                             duration_text(seconds_across(outage) + 1) + ", none of " + servers_text(part) +
                             " answered";
    const bool mostly_connected = std::ranges::count_if(outage, &probe_sample::vpn_connected) * 2 >= std::ssize(outage);
    const std::string note = mostly_connected ? "" : " (the VPN was not connected then)";

    if (const probe_tally router = tally_of(outage, &probe_sample::gw); router.echoes > 0 && router.lost_at_least(50)) {
        return {head + ", nor did the router" + note + ": " + kLocalNetworkCause + ".", kLocalNetworkCause};
    }
    if (mostly_answered(tally_of(outage, &probe_sample::intl))) {
        return {head + ", while 1.1.1.1 abroad did" + note +
                    ": its addresses were blocked on the way (as the GFW does at times, for instance around public "
                    "events), or the server was down." +
                    path_end_text(part, {outage.front().time, outage.back().time}) +
                    " Another server may still work; the provider can tell whether this one was up.",
                "the VPN server's addresses: blocked on the way, or the server down"};
    }
    if (mostly_answered(tally_of(outage, &probe_sample::cn))) {
        return {head + ", nor did 1.1.1.1 abroad, while 223.5.5.5 in China did" + note + ": the international link.",
                "the international link"};
    }
    return {head + ", nor did 1.1.1.1 abroad or 223.5.5.5 in China, while the router did" + note +
                ": the ISP's network, or the router's connection to it.",
            "the ISP's network"};
}

struct failed_run {
    stretch samples;
    int tries = 0;
    int refused = 0;
};

std::vector<failed_run> find_failed_runs(const trace_part& part) {
    std::vector<failed_run> runs(1);
    for (const probe_sample& sample : part.samples) {
        if (sample.conn.outcome == probe_value::kind::none || sample.srv.lost() || sample.after_gap) continue;
        failed_run& run = runs.back();
        if (!sample.conn.answered()) {
            run.samples = {run.tries == 0 ? &sample : run.samples.data(), &sample + 1};
            ++run.tries;
            run.refused += sample.conn.refused();
        } else if (run.tries > 0) {
            runs.emplace_back();
        }
    }
    return runs;
}

finding describe_failed_run(const trace_part& part, const failed_run& run) {
    const std::string opening = "From " + time_of_day_text(run.samples.front().time) + ", for about " +
                                duration_text(seconds_across(run.samples) + kSecondsBetweenTries) +
                                ", every new connection to " + servers_text(part) +
                                (part.server_port > 0 ? " (port " + std::to_string(part.server_port) + ")" : "");
    const std::string tries = " (" + std::to_string(run.tries) + " tries)";
    if (mostly_answered(tally_of(run.samples, &probe_sample::tun))) {
        return {opening + " failed" + tries +
                    " while the tunnel kept working: a full NAT table in the router, or a filter on new connections.",
                "the router: it could not make new connections"};
    }
    if (run.refused * 2 < run.tries) {
        return {opening + " went unanswered" + tries +
                    ", though the server answered ping: a filter blocked the port (as the GFW does at times), or the "
                    "VPN service on the server was down. Another server may still work.",
                "the VPN server's port: blocked on the way, or its service down"};
    }
    return {opening + " was refused" + tries +
                ", though the server answered ping: the VPN service on the server was down, or something on the way "
                "reset the connections.",
            "the VPN server's port: its service down, or connections reset on the way"};
}

}  // namespace

std::vector<finding> describe_server_outages(const trace_part& part) {
    std::vector<finding> findings;
    for (stretch rest = part.samples; !rest.empty();) {
        const bool begins = rest.front().srv.lost() && !rest.front().after_gap;
        const stretch passed = begins ? outage_at_start_of(rest) : rest.first(1);
        if (seconds_across(passed) + 1 >= kShortestOutageSeconds) findings.push_back(describe_outage(part, passed));
        rest = rest.subspan(passed.size());
    }
    return findings;
}

std::vector<finding> describe_failed_connections(const trace_part& part) {
    std::vector<finding> findings;
    for (const failed_run& run : find_failed_runs(part)) {
        if (run.tries >= kLeastFailedTries) findings.push_back(describe_failed_run(part, run));
    }
    return findings;
}

}  // namespace trace
