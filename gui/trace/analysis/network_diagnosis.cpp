#include "gui/trace/analysis/network_diagnosis.h"

#include <algorithm>
#include <optional>

#include "common/format.h"
#include "gui/trace/analysis/network_figures.h"
#include "gui/trace/analysis/network_outages.h"
#include "gui/trace/analysis/path_verdict.h"

namespace trace {
namespace {

using common::format;

std::string percent_text(const probe_tally& probe) {
    return std::to_string(std::max(percentage(probe.lost, probe.echoes), 0)) + "%";
}

finding describe_router_loss(const probe_tally& router) {
    return {
        "The local network lost packets: the router did not answer " + percent_text(router) +
            format(
                " of its pings (%d of %d). A router answers every one: the Wi-Fi (or the cable), or the router itself.",
                router.lost, router.echoes),
        kLocalNetworkCause};
}

// The text goes on from the finding's lead.
finding locate_server_loss(const trace_part& part, int first_hop, int last_hop) {
    const std::string first = hop_text(part, first_hop);
    if (first_hop >= 3) {
        const std::string where = first_hop < last_hop
                                      ? "between " + first + " and " + hop_text(part, last_hop) +
                                            format(" (the hops before %d limit their answers)", last_hop)
                                      : "at " + first;
        return {". The loss begins " + where +
                    " and holds at every hop after it: congestion in the ISP's network or a few hops past it, on the "
                    "way to this server. A server in another region (for instance Europe instead of Japan) takes "
                    "another way: connecting to one tells whether only the way to this one is congested.",
                "congestion on the way to the VPN server"};
    }
    if (first_hop == 2) {
        return {". The loss begins at " + first +
                    ", the first router after this network's: the router's connection to the internet (its modem or "
                    "line), or the ISP's first router.",
                "the router's connection to the internet, or the ISP's first router"};
    }
    if (first_hop < 0) {
        return {". No hop before the server lost any: the server's own network, or the server.",
                "the VPN server's own network"};
    }
    return {": on the way to the server (the path lines do not tell where).", "loss on the way to the VPN server"};
}

std::string international_remark(const network_figures& seen) {
    const bool only_abroad = seen.abroad.echoes > 0 && seen.abroad.lost_at_least(3) && !seen.china.lost_at_least(1);
    if (!only_abroad) return "";
    return " 1.1.1.1 abroad lost " + percent_text(seen.abroad) +
           " too, 223.5.5.5 in China none: the loss is on the international link.";
}

std::optional<finding> describe_server_loss(const trace_part& part, const network_figures& seen) {
    const path_verdict path = part.dst_counts_first_probe ? judge_path(part) : path_verdict{};
    const bool pinged = seen.addresses.echoes > 0;
    const bool loses =
        pinged ? seen.addresses.lost >= 3 && seen.addresses.lost_at_least(3) : path.samples >= 2 && path.dst_loss >= 10;
    if (!loses || (seen.router_loses() && path.lossy_from < 2)) return std::nullopt;

    const std::string lead =
        (pinged ? "The VPN server's addresses lost " + percent_text(seen.addresses) + " of their pings"
                : format("The VPN server lost %d%% of the path trace's echoes", path.dst_loss)) +
        " while the router lost " + (seen.router.lost > 0 ? percent_text(seen.router) : "none");
    // The router answered its own pings, so a loss that shows from hop 1 on begins behind it.
    const finding place = locate_server_loss(part, path.lossy_from == 1 ? 2 : path.lossy_from, path.loss_start);
    return finding{lead + place.text + international_remark(seen), place.cause};
}

finding describe_slow_router(const network_figures& seen) {
    return {format("The local network was slow: the router took 100 ms or more to answer %d%% of its pings (up to %.0f "
                   "ms); a router answers within a few ms. Every connection waits that much longer: a weak or busy "
                   "Wi-Fi, or a busy router.",
                   percentage(seen.router_slow_answers, seen.router.answered()), seen.router_highest_ms),
            "the local network's delay (the Wi-Fi or the router)"};
}

std::optional<finding> describe_wifi(const wifi_signal& wifi, const network_figures& seen) {
    if (wifi.is_weak()) {
        return finding{"The Wi-Fi signal was weak: " + wifi.text() +
                       " at its weakest. A good signal is stronger than -70 dBm and 20 dB or more above the noise: "
                       "closer to the router, or a cable, helps."};
    }
    if (!wifi.is_known() || !(seen.router_loses() || seen.router_is_slow())) return std::nullopt;
    return finding{"The Wi-Fi signal was good (" + wifi.text() +
                   " at its weakest): interference, other traffic on the network, or the router itself is likelier."};
}

}  // namespace

network_verdict diagnose_network(const trace_part& part) {
    network_verdict verdict;
    const auto add = [&](const std::optional<finding>& found) {
        if (!found) return;
        verdict.findings.push_back(found->text);
        if (verdict.cause.empty()) verdict.cause = found->cause;
    };

    const network_figures seen = measure_network(part);
    if (seen.router_loses()) add(describe_router_loss(seen.router));
    for (const finding& outage : describe_server_outages(part)) {
        const bool already_told = seen.router_loses() && outage.cause == kLocalNetworkCause;
        if (!already_told) add(outage);
    }
    std::ranges::for_each(describe_failed_connections(part), add);
    add(describe_server_loss(part, seen));
    verdict.network_fault = !verdict.findings.empty();

    if (seen.router_is_slow()) add(describe_slow_router(seen));
    add(describe_wifi(part.wifi, seen));
    return verdict;
}

}  // namespace trace
