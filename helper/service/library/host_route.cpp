#include "helper/service/library/host_route.h"

#include <algorithm>

#include "helper/service/library/log.h"
#include "helper/service/library/sockets.h"

namespace lumrel {
namespace {

std::optional<common::IpAddress> address_of(const SOCKADDR_INET& address) {
    return common::to_ip_address(reinterpret_cast<const sockaddr*>(&address));
}

bool route_exists(const common::IpAddress& target, const SOCKADDR_INET& next_hop) {
    return std::ranges::any_of(read_routes(next_hop.si_family), [&](const MIB_IPFORWARD_ROW2& route) {
        return route.DestinationPrefix.PrefixLength == target.bit_count() &&
               address_of(route.DestinationPrefix.Prefix) == target &&
               address_of(route.NextHop) == address_of(next_hop);
    });
}

}  // namespace

temporary_host_route::temporary_host_route(const SOCKADDR_INET& target, std::string_view gateway) {
    const std::optional<common::IpAddress> destination = address_of(target);
    const address_list gateways = resolve_host(gateway, 0, target.si_family);
    if (!destination || !gateways) return;
    SOCKADDR_INET next_hop = socket_address_of(*gateways.get());
    if (route_exists(*destination, next_hop)) return;

    MIB_IPFORWARD_ROW2 route;
    InitializeIpForwardEntry(&route);
    route.DestinationPrefix = {common::to_socket_address(*destination), static_cast<UINT8>(destination->bit_count())};
    route.NextHop = next_hop;
    route.Metric = 1;
    route.Protocol = static_cast<NL_ROUTE_PROTOCOL>(MIB_IPPROTO_NETMGMT);
    DWORD error = GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&next_hop), &route.InterfaceIndex);
    if (error == NO_ERROR) error = CreateIpForwardEntry2(&route);
    if (error == NO_ERROR || error == ERROR_OBJECT_ALREADY_EXISTS) {
        added_ = route;
    } else {
        lumrel_log(kOrdinary, "do_ping_host: CreateIpForwardEntry2 failed: %lu", error);
    }
}

temporary_host_route::~temporary_host_route() {
    const DWORD error = added_ ? DeleteIpForwardEntry2(&*added_) : NO_ERROR;
    if (error != NO_ERROR && error != ERROR_NOT_FOUND) {
        lumrel_log(kOrdinary, "do_ping_host: DeleteIpForwardEntry2 failed: %lu", error);
    }
}

}  // namespace lumrel
