// The computer's network adapters, and whether its way to the internet leads through a tunnel.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/ip_address.h"

namespace trace {

struct adapter {
    uint64_t luid = 0;
    uint32_t interface_type = 0;
    std::string name;  // the friendly one
    std::string description;
    std::vector<common::IpAddress> addresses;
};

struct tunnel_route {
    bool via_tunnel = false;
    std::string adapter_name;
    std::string ipv4;
    std::string ipv6;  // never a link-local address
};

// Empty when Windows does not tell.
std::vector<adapter> adapter_addresses();
std::map<std::string, std::string> adapter_names_by_address();

// What it means when `carrier` holds the best route to the internet.
tunnel_route route_through(const adapter& carrier);
tunnel_route default_route_via_tunnel();

// 0 for the LUID 0 and for an unknown one.
uint32_t interface_index_of_luid(uint64_t luid);

}  // namespace trace
