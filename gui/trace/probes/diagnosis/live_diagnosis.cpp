// The verdict goes outwards from this computer and names the first place that failed.
#include "gui/trace/probes/diagnosis/live_diagnosis.h"

#include <optional>

#include "common/format.h"
#include "gui/trace/probes/diagnosis/live_evidence.h"

namespace trace {
namespace {

using common::format;
using verdict = std::optional<std::string>;

constexpr int kFailingPercent = 30;
constexpr int kSilentPercent = 90;
constexpr int kLossyAddressesPercent = 10;

bool fails(const ::probe_stats& probe) {
    return probe.loss_percent >= kFailingPercent;
}

bool works(const ::probe_stats& probe) {
    return probe.sent > 0 && !fails(probe);
}

bool server_in_trouble(const live_evidence& seen) {
    return fails(seen.server) || seen.path.dest_loss >= kFailingPercent || seen.address_loss >= kLossyAddressesPercent;
}

verdict judge_access(const live_evidence& seen) {
    const int hop = seen.path.loss_hop;
    if (fails(seen.router)) return "the local network: the router stopped answering (Wi-Fi or cable)";
    if (hop == 1 && server_in_trouble(seen)) {
        return "the local network: packets are lost from the router on (Wi-Fi or cable)";
    }
    if (hop == 2 && server_in_trouble(seen)) {
        return "the router's connection to the internet (its modem or line), or the ISP's first router: packets are "
               "lost from " +
               seen.loss_hop_text + " on, while the router answers";
    }
    if (fails(seen.china) && fails(seen.abroad) && fails(seen.server)) {
        return "the ISP's network: China, abroad and the VPN server all stopped answering" +
               (hop > 2 ? " (loss from " + seen.loss_hop_text + " on)" : "");
    }
    return std::nullopt;
}

verdict judge_new_connections(const live_evidence& seen) {
    const ::probe_stats& tries = seen.new_connections;
    if (tries.sent == 0 || tries.refused + tries.lost < tries.sent || fails(seen.server)) return std::nullopt;
    const bool refused = tries.lost == 0;
    if (!fails(seen.tunnel)) {
        return std::string(
                   "new connections fail while existing ones work: a full NAT table in the router, or a filter") +
               (refused ? " that resets them" : "");
    }
    if (refused) {
        return "the VPN server refuses connections to its port, though it answers ping: its VPN service is down, or a "
               "filter on the way resets the connections";
    }
    return "the VPN server answers ping, but its port does not: a filter blocks the port (as the GFW does at times), "
           "or the VPN service on the server is down; another server may still work";
}

std::string judge_way_to_server(const live_evidence& seen, const std::string& intl_address) {
    const path_loss_summary& path = seen.path;
    if (seen.server.loss_percent >= kSilentPercent && works(seen.abroad)) {
        const bool end_known = path.loss_hop == kLossAtServerOnly && path.last_good_hop > 0;
        return "the VPN server: none of its addresses answered, while " + intl_address +
               " abroad did: they are blocked on the way (as the GFW does at times), or the server is down; another "
               "server may still work" +
               (end_known ? format(" (the way to it ends after hop %d)", path.last_good_hop) : "");
    }
    if (works(seen.china) && fails(seen.abroad)) {
        return "the international link: China answers, the VPN server and " + intl_address + " do not";
    }
    if (path.loss_hop >= 3) {
        return "congestion on the way to the VPN server: packets are lost from " + seen.loss_hop_text + " on, " +
               std::to_string(path.dest_loss) +
               "% at the server, while the router loses none; in the ISP's network or a few hops past it. A server in "
               "another region may take another way";
    }
    if (path.loss_hop == kLossAtServerOnly) {
        return format("the VPN server or its own network: the server lost %d%%, but no hop before it did",
                      path.dest_loss);
    }
    return "the path from the ISP to the VPN server";
}

verdict judge_tunnel(const live_evidence& seen) {
    const xray_event_counts& xray = seen.xray;
    if (xray.quick_replies > 0 && xray.no_reply == 0) {
        return "the VPN connection: the connection through the VPN server went silent, and a new one worked at once "
               "(Xray's lines above)";
    }
    if (xray.quick_replies > 0) {
        return "the VPN connection, likely: new connections through the VPN got no reply at first, then one worked at "
               "once; if the remote server came back just then, it was past the VPN server (Xray's lines above)";
    }
    const bool received_nothing = seen.received.sent >= 2 && seen.received.total < 1;
    if (fails(seen.tunnel) || xray.failures > 0 || received_nothing) {
        return std::string(
                   "the VPN connection: the path to the VPN server works, but the tunnel or the VPN server "
                   "connection that carries the traffic does not") +
               (xray.failures > 0 ? " (Xray's lines above)" : "");
    }
    return std::nullopt;
}

std::string judge_far_side(const live_evidence& seen) {
    if (seen.remote_probe.lost > 0) return "past the VPN server: it could not reach the remote server";
    if (seen.remote_ping.lost < seen.remote_ping.sent) {
        return "the remote server answers ping through the VPN, but the connection's own traffic stopped: the remote "
               "server or the app's session";
    }
    if (seen.remote_ping.sent > 0) return "past the VPN server: its path to the remote server";
    if (seen.xray.no_reply > 0 || seen.xray.slow_replies > 0) {
        return "past the VPN server: new connections through the VPN got no reply from the remote server either; its "
               "path to the remote server, or the remote server itself";
    }
    return "past the VPN server: its path to the remote server, or the remote server itself";
}

std::string likeliest_place(const live_evidence& seen, const std::string& intl_address) {
    if (const verdict found = judge_access(seen)) return *found;
    if (const verdict found = judge_new_connections(seen)) return *found;
    if (server_in_trouble(seen)) return judge_way_to_server(seen, intl_address);
    return judge_tunnel(seen).value_or(judge_far_side(seen));
}

std::string local_network_remarks(const live_evidence& seen) {
    const int replies = seen.router.sent - seen.router.lost;
    const bool router_slow = replies >= 3 && seen.router.slow * 10 >= replies * 3;
    std::string remarks;
    if (router_slow) {
        remarks += format("; also, the router answered slowly (%d of %d answers took 100 ms or more)", seen.router.slow,
                          replies);
    }
    if (seen.wifi.is_weak() && (router_slow || seen.router.loss_percent >= 5)) {
        remarks += "; the Wi-Fi signal is weak (" + seen.wifi.text() + ")";
    }
    return remarks;
}

}  // namespace

diagnosis_result diagnose_live(const diagnosis_input& input) {
    const live_evidence seen = gather_evidence(input);
    return {detail_lines(input, seen), likeliest_place(seen, input.intl_address) + local_network_remarks(seen)};
}

}  // namespace trace
