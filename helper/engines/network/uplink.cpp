#include "helper/engines/network/uplink.h"

#include "common/adapter_list.h"
#include "common/socket.h"
#include "helper/engines/network/routes.h"
#include "helper/engines/tun/tun_command.h"
#include "helper/service/library/log.h"
#include "helper/service/library/network_readings.h"
#include "helper/service/library/sockets.h"

namespace lumrel {
namespace {

using common::IpAddress;

// A loopback resolver or a tunnel's would ask through the tunnel; fec0:: are Windows' placeholders, and a link-local
// address is nothing without its scope.
bool is_local_network_server(const IpAddress& address) {
    const auto pool = common::IpRange::parse(kTunAddressPool);
    return !address.is_loopback() && !(pool && pool->contains(address)) && !(address.is_v6 && address.bytes[0] == 0xFE);
}

std::vector<std::string> dns_servers_of(DWORD index) {
    std::vector<std::string> servers;
    for (const IP_ADAPTER_ADDRESSES* adapter : common::AdapterList(AF_UNSPEC, GAA_FLAG_SKIP_MULTICAST)) {
        if (adapter->IfIndex != index && adapter->Ipv6IfIndex != index) continue;
        for (const auto* server = adapter->FirstDnsServerAddress; server; server = server->Next) {
            const auto address = common::to_ip_address(server->Address.lpSockaddr);
            if (address && is_local_network_server(*address)) servers.push_back(address->text());
        }
    }
    return servers;
}

}  // namespace

std::optional<uplink> find_uplink(const config_contents& config) {
    std::string ipv4 = config.sendthrough_ipv4;
    std::string ipv6 = config.sendthrough_ipv6;
    if (ipv4.empty() && ipv6.empty()) {
        ipv4 = default_source_address(/*is_v6=*/false);
        ipv6 = default_source_address(/*is_v6=*/true);
    }
    const auto adapter = adapter_for_address(ipv4.empty() ? ipv6 : ipv4);
    if (!adapter) return std::nullopt;
    return uplink{.name = adapter->name,
                  .index = adapter->index,
                  .ipv4 = ipv4,
                  .ipv6 = ipv6,
                  .dns_servers = config.bypass_dns.empty() ? dns_servers_of(adapter->index) : config.bypass_dns};
}

bool can_bind_to(const uplink& way_out) {
    auto fault = check_interface_binding(way_out.index, AF_INET);
    if (!fault && !way_out.ipv6.empty()) fault = check_interface_binding(way_out.index, AF_INET6);
    if (fault) lumrel_log(kOrdinary, "Cannot bind to '%s': %s", way_out.name.c_str(), fault->c_str());
    return !fault;
}

}  // namespace lumrel
