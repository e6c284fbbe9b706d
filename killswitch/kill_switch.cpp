#include "killswitch/kill_switch.h"

#include <algorithm>

#include "common/format.h"

namespace killswitch {

KillSwitch::KillSwitch(System& system, const Options& options)
    : system_(system),
      options_(options),
      adapters_(system, options.tunnel_pattern),
      report_(system, adapters_),
      blocker_(system, adapters_, options.exception_addresses, options.record_path) {}

void KillSwitch::evaluate(const std::string& trigger) {
    adapters_.scan_adapters();
    report_.log_gateways();
    if (!options_.is_immediate()) {
        watch_tunnel(trigger);
    } else if (!armed_) {
        arm("armed at start (immediate mode); trigger: " + trigger);
    }
    first_evaluation_ = false;

    if (!armed_) return;
    for (const Family family : kFamilies) blocker_.block_default_routes(family);
}

void KillSwitch::route_changed(RouteChange change, const Route& route) {
    const char* verb = change == RouteChange::added ? "added" : change == RouteChange::deleted ? "deleted" : "changed";
    const std::string text = common::format("route %s %s", verb, route_to_text(route).c_str());
    const bool may_leak = armed_ ? change == RouteChange::added && route.is_default() : change == RouteChange::deleted;
    if (may_leak) {
        evaluate(text);
    } else {
        system_.log(text + " (noted)");
    }
}

void KillSwitch::stop() {
    system_.log(armed_ ? common::format("stopping, armed: putting %zu route(s) back", blocker_.deleted_count())
                       : "stopping, not armed: nothing to put back");
    blocker_.restore_routes();
    system_.log("stopped");
}

void KillSwitch::watch_tunnel(const std::string& trigger) {
    const bool present = tunnel_routes_present();
    if (first_evaluation_ || present != last_routes_present_) {
        system_.log(common::format("tunnel routes %s (%zu tunnel adapter(s) up); trigger: %s",
                                   present ? "present" : "absent", adapters_.tunnel_luids().size(), trigger.c_str()));
        if (first_evaluation_) report_.log_routes();
    }
    last_routes_present_ = present;
    if (armed_) return;

    const std::optional<std::string> uplink_loss = track_uplink();
    const std::optional<std::string> reason = present ? uplink_loss : "the tunnel's routes are gone";
    if (reason) arm("armed: " + *reason + "; trigger: " + trigger);
}

void KillSwitch::arm(const std::string& line) {
    armed_ = true;
    system_.log(line);
    report_.log_routes();
}

// Only IPv4 counts, and a table that cannot be read counts as one without the routes.
bool KillSwitch::tunnel_routes_present() {
    const std::vector<Luid>& tunnels = adapters_.tunnel_luids();
    return !tunnels.empty() && std::ranges::any_of(system_.routes(Family::v4).value, [&](const Route& route) {
        return route.is_default_or_half() && std::ranges::count(tunnels, route.luid) > 0;
    });
}

bool KillSwitch::has_default_route(Luid luid) {
    return std::ranges::any_of(kFamilies, [&](Family family) {
        return std::ranges::any_of(system_.routes(family).value,
                                   [&](const Route& route) { return route.is_default() && route.luid == luid; });
    });
}

// The reason to arm, if any. An uplink can be lost only after it has been seen working.
std::optional<std::string> KillSwitch::track_uplink() {
    if (options_.uplink_name.empty()) return std::nullopt;

    const Adapter* uplink = adapters_.find_interface_by_friendly_name(options_.uplink_name);
    if (uplink && has_default_route(uplink->luid)) {
        if (!uplink_luid_) {
            system_.log("uplink up: " + uplink->friendly_name);
        } else if (uplink_luid_ != uplink->luid) {
            system_.log("uplink re-dialed: " + uplink->friendly_name + " is a new interface instance");
        }
        uplink_luid_ = uplink->luid;
        return std::nullopt;
    }

    std::string reason = "the uplink '" + options_.uplink_name + (uplink ? "' has no default route" : "' is gone");
    if (uplink_luid_) return reason;
    if (first_evaluation_) system_.log("uplink not up at start (" + reason + "); watching the tunnel only");
    return std::nullopt;
}

}  // namespace killswitch
