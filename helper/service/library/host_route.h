// A host route that steers one probe past the tunnel and lives no longer than the probe.
#pragma once

#include <optional>
#include <string_view>

#include "helper/service/library/adapters.h"

namespace lumrel {

class temporary_host_route {
public:
    // Adds nothing, and later removes nothing, when the gateway is unknown or the route is already there.
    temporary_host_route(const SOCKADDR_INET& target, std::string_view gateway);
    temporary_host_route(const temporary_host_route&) = delete;
    temporary_host_route& operator=(const temporary_host_route&) = delete;
    ~temporary_host_route();

private:
    std::optional<MIB_IPFORWARD_ROW2> added_;
};

}  // namespace lumrel
