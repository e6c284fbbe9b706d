// The adapter through which the computer reaches the network while no tunnel is up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "helper/service/library/config_contents.h"

namespace lumrel {

struct uplink {
    std::string name;
    uint32_t index;
    std::string ipv4;  // one of the two may be empty
    std::string ipv6;
    std::vector<std::string> dns_servers;  // for the names that bypass the VPN
};

// By the configuration's sendthrough addresses, else by the default routes.
std::optional<uplink> find_uplink(const config_contents& config);

// Whether sockets of both families can be bound to the interface itself; the reason why not is logged.
bool can_bind_to(const uplink& way_out);

}  // namespace lumrel
