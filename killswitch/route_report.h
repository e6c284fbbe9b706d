// The lines that tell what routes and gateways the kill switch saw.
#pragma once

#include <optional>

#include "killswitch/watched_adapters.h"

namespace killswitch {

class RouteReport {
public:
    RouteReport(System& system, const WatchedAdapters& adapters) : system_(system), adapters_(adapters) {}

    // Silent unless a gateway came, went, or began or ceased to answer.
    void log_gateways();

    void log_routes();

private:
    System& system_;
    const WatchedAdapters& adapters_;
    std::optional<std::vector<std::string>> gateway_summary_;
};

}  // namespace killswitch
