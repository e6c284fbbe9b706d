// The DHCP and DNS servers of the adapters that carry the default routes: hosts that a tunnel can be asked to keep
// reaching past itself.
#pragma once

#include <vector>

#include "common/ip_address.h"
#include "helper/engines/network/route_record.h"

namespace lumrel {

// Of the adapters of the default routes in `table`.
std::vector<common::IpAddress> lan_servers(route_table table, bool dhcp, bool dns);

}  // namespace lumrel
