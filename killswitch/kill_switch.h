// The kill switch's judgement: when to arm. It fails closed and never disarms.
#pragma once

#include <optional>

#include "killswitch/blocker.h"
#include "killswitch/options.h"
#include "killswitch/route_report.h"

namespace killswitch {

enum class RouteChange { added, deleted, changed };

// Not thread-safe: the program serialises every call.
class KillSwitch {
public:
    KillSwitch(System& system, const Options& options);

    // Looks at the network, arms if it must, and once armed blocks. `trigger` names the cause in the log.
    void evaluate(const std::string& trigger);

    // For a default route or half of one.
    void route_changed(RouteChange change, const Route& route);

    // Puts back what was deleted.
    void stop();

    bool armed() const { return armed_; }

private:
    void watch_tunnel(const std::string& trigger);
    void arm(const std::string& line);
    bool tunnel_routes_present();
    bool has_default_route(Luid luid);
    std::optional<std::string> track_uplink();

    System& system_;
    Options options_;
    WatchedAdapters adapters_;
    RouteReport report_;
    Blocker blocker_;
    bool armed_ = false;
    bool first_evaluation_ = true;
    bool last_routes_present_ = false;
    std::optional<Luid> uplink_luid_;  // once the uplink has been seen with a default route
};

}  // namespace killswitch
