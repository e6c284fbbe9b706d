#include "killswitch/route_report.h"

#include "common/text.h"

namespace killswitch {
namespace {

constexpr const char* kNeighborStates[] = {"Unreachable", "Incomplete", "Probe",    "Delay",
                                           "Stale",       "Reachable",  "Permanent"};
constexpr int kProbe = 2;
constexpr int kPermanent = 6;

bool neighbor_is_resolved(int state) {
    return state >= kProbe && state <= kPermanent;
}

std::string neighbor_state_name(int state) {
    return state >= 0 && state <= kPermanent ? kNeighborStates[state] : "state" + std::to_string(state);
}

struct GatewayTexts {
    std::string detail;
    std::string summary;
};

GatewayTexts describe_gateway(System& system, const Route& route) {
    const std::string index = std::to_string(route.interface_index);
    if (route.next_hop.is_unspecified()) return {"on-link on if " + index, "on-link if " + index};

    const auto [state, error] = system.neighbor_state(route);
    const std::string state_text = error ? "no entry (" + std::to_string(error) + ")" : neighbor_state_name(state);
    return {route.next_hop.text() + " on if " + index + ": " + state_text,
            route.next_hop.text() + (!error && neighbor_is_resolved(state) ? " resolved" : " unresolved")};
}

std::string listed(const std::vector<std::string>& items) {
    return items.empty() ? "none" : common::join(items, "; ");
}

}  // namespace

void RouteReport::log_gateways() {
    std::vector<std::string> details;
    std::vector<std::string> summary;
    for (const Family family : kFamilies) {
        for (const Route& route : system_.routes(family).value) {
            if (!route.is_default() || route.loopback || !adapters_.find_interface_by_luid(route.luid)) continue;
            GatewayTexts texts = describe_gateway(system_, route);
            details.push_back(std::move(texts.detail));
            summary.push_back(std::move(texts.summary));
        }
    }
    if (summary != gateway_summary_) system_.log("gateways: " + listed(details));
    gateway_summary_ = std::move(summary);
}

void RouteReport::log_routes() {
    for (const Family family : kFamilies) {
        const auto [routes, error] = system_.routes(family);
        if (error) continue;
        std::vector<std::string> texts;
        for (const Route& route : routes) {
            if (route.is_default_or_half()) texts.push_back(route_to_text(route));
        }
        system_.log((family == Family::v4 ? "routes v4: " : "routes v6: ") + listed(texts));
    }
}

}  // namespace killswitch
