// Looks the servers up before the tunnel changes DNS and routes.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/ip_address.h"
#include "helper/service/library/config_contents.h"

namespace lumrel {

using resolved_hosts = std::map<std::string, std::vector<common::IpAddress>>;

// An entry for each host, with the addresses that the local network can reach: perhaps none. Gives up on a cancel.
resolved_hosts resolve_servers(const config_contents& config, const std::vector<std::string>& hosts);

// An entry for each host, with every address that it answers within `limit`: perhaps none. `poll` is called while
// the lookups are under way, and may throw to end the wait.
resolved_hosts look_up_hosts(const std::vector<std::string>& hosts, std::chrono::milliseconds limit,
                             const std::function<void()>& poll);

std::vector<common::IpAddress> all_addresses(const resolved_hosts& hosts);

}  // namespace lumrel
