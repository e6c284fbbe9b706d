#include "helper/engines/network/lan_servers.h"

#include <algorithm>

#include "common/adapter_list.h"
#include "common/socket.h"

namespace lumrel {
namespace {

constexpr ULONG kUnicastOnly = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;

void add(std::vector<common::IpAddress>& servers, const SOCKET_ADDRESS& address) {
    if (!address.lpSockaddr) return;
    const auto server = common::to_ip_address(address.lpSockaddr);
    if (server && !server->is_unspecified() && std::ranges::find(servers, *server) == servers.end()) {
        servers.push_back(*server);
    }
}

}  // namespace

std::vector<common::IpAddress> lan_servers(route_table table, bool dhcp, bool dns) {
    const std::vector<route> defaults = default_routes(table);
    std::vector<common::IpAddress> servers;
    if (!dhcp && !dns) return servers;
    for (const IP_ADAPTER_ADDRESSES* adapter : common::AdapterList(AF_UNSPEC, kUnicastOnly)) {
        const auto carries_default = [adapter](const route& each) {
            return each.interface_luid == adapter->Luid.Value;
        };
        if (std::ranges::none_of(defaults, carries_default)) continue;
        if (dhcp && adapter->Dhcpv4Enabled) add(servers, adapter->Dhcpv4Server);
        if (!dns) continue;
        for (const auto* server = adapter->FirstDnsServerAddress; server; server = server->Next)
            add(servers, server->Address);
    }
    return servers;
}

}  // namespace lumrel
