#include "helper/service/library/network_readings.h"

#include <algorithm>

#include "common/adapter_list.h"
#include "common/format.h"
#include "common/registry.h"
#include "common/utf.h"
#include "helper/service/library/adapters.h"
#include "helper/service/library/log.h"
#include "helper/service/library/sockets.h"

namespace lumrel {
namespace {

constexpr size_t kLongestSummaryLine = 1023;
constexpr ULONG kUnicastOnly = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;

std::optional<common::IpAddress> parse_without_scope(std::string_view address) {
    return common::IpAddress::parse(address.substr(0, address.find('%')));
}

std::optional<common::IpAddress> gateway_of(const MIB_IPFORWARD_ROW2& route) {
    const auto next_hop = common::to_ip_address(reinterpret_cast<const sockaddr*>(&route.NextHop));
    return next_hop && !next_hop->is_unspecified() ? next_hop : std::nullopt;
}

DWORD index_of(const IP_ADAPTER_ADDRESSES& adapter) {
    return adapter.IfIndex != 0 ? adapter.IfIndex : adapter.Ipv6IfIndex;
}

std::string forwarding_text(DWORD interface_index, int family) {
    const auto state = interface_index != 0 ? interface_forwarding_state(interface_index, family) : std::nullopt;
    if (!state) return {};
    return common::format(" v%d fwd=%s whs=%s", family == AF_INET ? 4 : 6, state->forwarding ? "on" : "off",
                          state->weak_host_send ? "on" : "off");
}

std::string describe(const IP_ADAPTER_ADDRESSES& adapter) {
    std::string line =
        common::format("  if %lu \"%s\" %s %s metric %lu/%lu:", index_of(adapter),
                       adapter.FriendlyName ? common::to_utf8(adapter.FriendlyName).c_str() : "?",
                       interface_type_name(adapter.IfType).c_str(),
                       adapter.OperStatus == IfOperStatusUp ? "up" : "down", adapter.Ipv4Metric, adapter.Ipv6Metric);
    for (const auto* unicast : linked(adapter.FirstUnicastAddress)) {
        line +=
            common::format(" %s/%u", address_to_text(unicast->Address.lpSockaddr).c_str(), unicast->OnLinkPrefixLength);
    }
    for (const auto* gateway : linked(adapter.FirstGatewayAddress)) {
        line += " gw " + address_to_text(gateway->Address.lpSockaddr);
    }
    for (const auto* server : linked(adapter.FirstDnsServerAddress)) {
        line += (server == adapter.FirstDnsServerAddress ? " dns " : ",") + address_to_text(server->Address.lpSockaddr);
    }
    line += forwarding_text(adapter.IfIndex, AF_INET);
    line += forwarding_text(adapter.Ipv6IfIndex, AF_INET6);
    return line.substr(0, kLongestSummaryLine);
}

void log_default_routes() {
    for (const MIB_IPFORWARD_ROW2& route : read_routes(AF_UNSPEC)) {
        if (route.DestinationPrefix.PrefixLength != 0) continue;
        const auto gateway = gateway_of(route);
        lumrel_log(kOrdinary, "  default %s via %s if %lu metric %lu",
                   route.DestinationPrefix.Prefix.si_family == AF_INET ? "0.0.0.0/0" : "::/0",
                   gateway ? gateway->text().c_str() : "on-link", route.InterfaceIndex, route.Metric);
    }
}

}  // namespace

std::optional<adapter_identity> adapter_for_address(std::string_view address) {
    const std::optional<common::IpAddress> wanted = parse_without_scope(address);
    if (!wanted) return std::nullopt;
    const common::AdapterList list(AF_UNSPEC, kUnicastOnly | GAA_FLAG_SKIP_DNS_SERVER);
    for (const IP_ADAPTER_ADDRESSES* adapter : list) {
        for (const auto* unicast : linked(adapter->FirstUnicastAddress)) {
            if (common::to_ip_address(unicast->Address.lpSockaddr) != wanted) continue;
            return adapter_identity{common::to_utf8(adapter->FriendlyName), index_of(*adapter)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> adapter_name_for_address(std::string_view address) {
    const std::optional<adapter_identity> adapter = adapter_for_address(address);
    return adapter ? std::optional(adapter->name) : std::nullopt;
}

std::optional<forwarding_state> interface_forwarding_state(DWORD interface_index, int family) {
    MIB_IPINTERFACE_ROW row{};
    row.Family = static_cast<ADDRESS_FAMILY>(family);
    row.InterfaceIndex = interface_index;
    if (GetIpInterfaceEntry(&row) != NO_ERROR) return std::nullopt;
    return forwarding_state{row.ForwardingEnabled != FALSE, row.WeakHostSend != FALSE};
}

bool has_ipv6_default_route() {
    return std::ranges::any_of(read_routes(AF_INET6), [](const MIB_IPFORWARD_ROW2& route) {
        if (route.DestinationPrefix.PrefixLength != 0) return false;
        const std::optional<MIB_IF_ROW2> exit = read_interface(route.InterfaceLuid);
        return exit && exit->OperStatus == IfOperStatusUp && exit->Type != IF_TYPE_SOFTWARE_LOOPBACK;
    });
}

std::optional<bool> address_routes_via_interface(std::string_view address, DWORD interface_index) {
    const std::optional<common::IpAddress> parsed = common::IpAddress::parse(address);
    if (!parsed) return std::nullopt;
    const SOCKADDR_INET destination = common::to_socket_address(*parsed);
    MIB_IPFORWARD_ROW2 route{};
    SOCKADDR_INET source{};
    if (GetBestRoute2(nullptr, 0, nullptr, &destination, 0, &route, &source) != NO_ERROR) return std::nullopt;
    return gateway_of(route) && route.InterfaceIndex == interface_index;
}

std::string interface_type_name(DWORD type) {
    switch (type) {
        case IF_TYPE_ETHERNET_CSMACD: return "ethernet";
        case IF_TYPE_PPP: return "ppp";
        case IF_TYPE_SOFTWARE_LOOPBACK: return "loopback";
        case IF_TYPE_PROP_VIRTUAL: return "virtual";
        case IF_TYPE_IEEE80211: return "wifi";
        case IF_TYPE_TUNNEL: return "tunnel";
        default: return common::format("type %lu", type);
    }
}

void log_network_summary() {
    const common::AdapterList list(AF_UNSPEC, kUnicastOnly | GAA_FLAG_INCLUDE_GATEWAYS);
    if (list.error() != NO_ERROR) {
        lumrel_log(kOrdinary, "Network summary unavailable: GetAdaptersAddresses %lu", list.error());
        return;
    }
    const std::optional<DWORD> routing = common::read_registry_dword(
        HKEY_LOCAL_MACHINE, LR"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters)", L"IPEnableRouter");
    lumrel_log(kOrdinary,
               "Network summary (IPEnableRouter=%lu; fwd = forwarding, whs = weak host send):", routing.value_or(0));
    for (const IP_ADAPTER_ADDRESSES* adapter : list) {
        const bool in_use = adapter->OperStatus == IfOperStatusUp || adapter->FirstUnicastAddress;
        if (in_use && adapter->IfType != IF_TYPE_SOFTWARE_LOOPBACK) lumrel_log_line(kOrdinary, describe(*adapter));
    }
    log_default_routes();
}

}  // namespace lumrel
