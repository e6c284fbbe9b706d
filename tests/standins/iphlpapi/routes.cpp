#include "tests/standins/iphlpapi/routes.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <string>

#include "common/handle.h"
#include "common/socket.h"
#include "common/text.h"

namespace standin {
namespace {

enum RouteAttribute : uint16_t {
    kDestination = 1,
    kInterface = 4,
    kGateway = 5,
    kMetric = 6,
    kCacheInfo = 12,
    kExpires = 23,
};
constexpr uint8_t kMainTable = 254, kSetByUser = 3, kUnicast = 1, kLinkScope = 253, kAnyScope = 255;
constexpr int kAnyPortNumber = 9;

struct RouteHeader {
    uint8_t family, prefix_length, source_length, tos, table, protocol, scope, type;
    uint32_t flags;
};

struct CacheInfo {
    uint32_t references, last_use;
    int32_t expires;  // in Linux's clock ticks, 100 a second; 0 for a route that does not expire
};
constexpr int32_t kTicksPerSecond = 100;

// Linux keeps one lifetime for a route, and only for IPv6 routes: Windows' preferred lifetime reads as the valid one.
void read_lifetimes(const Message& route, MIB_IPFORWARD_ROW2& row) {
    const int32_t ticks = value_of<CacheInfo>(route.attribute(kCacheInfo)).expires;
    if (ticks <= 0) return;
    row.ValidLifetime = row.PreferredLifetime = static_cast<ULONG>(ticks / kTicksPerSecond);
    row.Immortal = FALSE;
}

struct NeighborHeader {
    uint32_t family;
    uint32_t interface_index;
    uint16_t state;
};

// Importing these by name would lead back to the stand-in itself.
template <typename Function>
Function* from_wine(const char* name) {
    Function* function = nullptr;
    common::load_function(LoadLibraryW(L"wine_iphlpapi.dll"), name, function);
    return function;
}

NET_IFINDEX index_of(const NET_LUID& luid, NET_IFINDEX index) {
    static auto* const convert = from_wine<decltype(ConvertInterfaceLuidToIndex)>("ConvertInterfaceLuidToIndex");
    if (luid.Value != 0) convert(&luid, &index);
    return index;
}

common::IpAddress address_of(const SOCKADDR_INET& address) {
    return common::to_ip_address(reinterpret_cast<const sockaddr*>(&address)).value_or(common::IpAddress{});
}

std::string raw(const SOCKADDR_INET& socket_address) {
    const common::IpAddress address = address_of(socket_address);
    return std::string(common::as_text({address.bytes.data(), address.size()}));
}

uint8_t linux_family(ADDRESS_FAMILY family) {
    return family == AF_INET6 ? kLinuxIpv6 : family == AF_INET ? kLinuxIpv4 : 0;
}

std::vector<MIB_IPFORWARD_ROW2> read_routes(ADDRESS_FAMILY family) {
    std::vector<MIB_IPFORWARD_ROW2> rows;
    for (const Message& message : Netlink().dump(kGetRoute, linux_family(family))) {
        if (const auto row = to_row(message)) rows.push_back(*row);
    }
    return rows;
}

// As on Windows, the metric is no part of a route's identity.
bool exists(const MIB_IPFORWARD_ROW2& route) {
    return std::ranges::any_of(read_routes(route.DestinationPrefix.Prefix.si_family), [&](const auto& row) {
        return row.InterfaceIndex == index_of(route.InterfaceLuid, route.InterfaceIndex) &&
               row.DestinationPrefix.PrefixLength == route.DestinationPrefix.PrefixLength &&
               raw(row.DestinationPrefix.Prefix) == raw(route.DestinationPrefix.Prefix) &&
               address_of(row.NextHop).bytes == address_of(route.NextHop).bytes;
    });
}

// The routers whose routes the rig has Windows refuse to add, one address a line, for as long as the file names them.
// Windows answers ERROR_NOT_FOUND when the adapter that a route is for cannot be found, as when it goes (a Wi-Fi that
// reconnects, a docking station that is undocked) between a reading of the route table and the addition.
bool refused_by_the_rig(const MIB_IPFORWARD_ROW2& route) {
    std::ifstream file("C:\\refused routers.txt");
    const std::string router = address_of(route.NextHop).text();
    for (std::string line; std::getline(file, line);) {
        if (common::trim(line) == router) return true;
    }
    return false;
}

DWORD change_route(MessageType type, const MIB_IPFORWARD_ROW2& route) {
    const bool on_link = address_of(route.NextHop).is_unspecified();
    const bool creating = type == kNewRoute;
    const bool expires = creating && route.ValidLifetime != ULONG_MAX;
    if (expires && route.DestinationPrefix.Prefix.si_family != AF_INET6) return ERROR_NOT_SUPPORTED;  // not in Linux
    Message request{type, bytes_of(RouteHeader{.family = linux_family(route.DestinationPrefix.Prefix.si_family),
                                               .prefix_length = route.DestinationPrefix.PrefixLength,
                                               .table = kMainTable,
                                               .protocol = creating ? kSetByUser : uint8_t{0},
                                               .scope = !creating ? kAnyScope
                                                        : on_link ? kLinkScope
                                                                  : uint8_t{0},
                                               .type = kUnicast})};
    request.add_attribute(kDestination, raw(route.DestinationPrefix.Prefix));
    request.add_attribute(kInterface, bytes_of(index_of(route.InterfaceLuid, route.InterfaceIndex)));
    if (!on_link) request.add_attribute(kGateway, raw(route.NextHop));
    if (creating && route.Metric != ULONG_MAX) request.add_attribute(kMetric, bytes_of(route.Metric));
    if (expires) request.add_attribute(kExpires, bytes_of(uint32_t{route.ValidLifetime}));
    return Netlink().change(request) == 0 ? NO_ERROR : creating ? ERROR_INVALID_PARAMETER : ERROR_NOT_FOUND;
}

SOCKADDR_INET source_towards(SOCKADDR_INET destination) {
    const common::Winsock winsock;
    const common::Socket probe(socket(destination.si_family, SOCK_DGRAM, 0));
    destination.Ipv4.sin_port = htons(kAnyPortNumber);
    connect(probe.get(), reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    SOCKADDR_INET source{};
    int size = sizeof source;
    getsockname(probe.get(), reinterpret_cast<sockaddr*>(&source), &size);
    source.Ipv4.sin_port = 0;
    return source;
}

}  // namespace

NET_LUID luid_of(NET_IFINDEX index) {
    static auto* const convert = from_wine<decltype(ConvertInterfaceIndexToLuid)>("ConvertInterfaceIndexToLuid");
    NET_LUID luid{};
    convert(index, &luid);
    return luid;
}

std::optional<MIB_IPFORWARD_ROW2> to_row(const Message& route) {
    const auto header = value_of<RouteHeader>(route.body);
    if (header.table != kMainTable || header.type != kUnicast) return std::nullopt;
    const auto address = [&](RouteAttribute attribute) {
        return common::to_socket_address(
            {header.family == kLinuxIpv6, value_of<std::array<uint8_t, 16>>(route.attribute(attribute))});
    };
    MIB_IPFORWARD_ROW2 row{.ValidLifetime = ULONG_MAX, .PreferredLifetime = ULONG_MAX, .Immortal = TRUE};
    row.InterfaceIndex = value_of<NET_IFINDEX>(route.attribute(kInterface));
    row.InterfaceLuid = luid_of(row.InterfaceIndex);
    row.DestinationPrefix = {address(kDestination), header.prefix_length};
    row.NextHop = address(kGateway);
    row.Metric = value_of<ULONG>(route.attribute(kMetric));
    row.Protocol = static_cast<NL_ROUTE_PROTOCOL>(header.protocol);  // "local" and "static" have the same numbers
    read_lifetimes(route, row);
    return row;
}

extern "C" {

// Wine's FreeMibTable frees from the process heap.
DWORD standin_GetIpForwardTable2(ADDRESS_FAMILY family, MIB_IPFORWARD_TABLE2** table) {
    const auto rows = read_routes(family);
    *table = static_cast<MIB_IPFORWARD_TABLE2*>(
        HeapAlloc(GetProcessHeap(), 0, sizeof **table + rows.size() * sizeof rows[0]));
    (*table)->NumEntries = static_cast<ULONG>(rows.size());
    std::ranges::copy(rows, &(*table)->Table[0]);
    return NO_ERROR;
}

void standin_InitializeIpForwardEntry(MIB_IPFORWARD_ROW2* row) {
    *row = {.ValidLifetime = ULONG_MAX, .PreferredLifetime = ULONG_MAX, .Metric = ULONG_MAX};
}

DWORD standin_CreateIpForwardEntry2(const MIB_IPFORWARD_ROW2* row) {
    if (exists(*row)) return ERROR_OBJECT_ALREADY_EXISTS;
    return refused_by_the_rig(*row) ? ERROR_NOT_FOUND : change_route(kNewRoute, *row);
}

DWORD standin_DeleteIpForwardEntry2(const MIB_IPFORWARD_ROW2* row) {
    return change_route(kDeleteRoute, *row);
}

DWORD standin_GetBestRoute2(const NET_LUID* luid, NET_IFINDEX index, const SOCKADDR_INET*,
                            const SOCKADDR_INET* destination, ULONG, MIB_IPFORWARD_ROW2* best, SOCKADDR_INET* source) {
    if (luid) index = index_of(*luid, index);
    auto rows = read_routes(destination->si_family);
    std::erase_if(rows, [&](const MIB_IPFORWARD_ROW2& row) {
        const IP_ADDRESS_PREFIX& prefix = row.DestinationPrefix;
        return (index != 0 && row.InterfaceIndex != index) ||
               !address_of(*destination).is_in(address_of(prefix.Prefix), prefix.PrefixLength);
    });
    if (rows.empty()) return ERROR_NETWORK_UNREACHABLE;
    *best = std::ranges::min(
        rows, {}, [](const auto& row) { return std::pair(-row.DestinationPrefix.PrefixLength, row.Metric); });
    *source = source_towards(*destination);
    return NO_ERROR;
}

// Linux has no interface metrics.
DWORD standin_GetIpInterfaceEntry(MIB_IPINTERFACE_ROW* row) {
    const NET_IFINDEX index = index_of(row->InterfaceLuid, row->InterfaceIndex);
    *row = {.Family = row->Family,
            .InterfaceLuid = luid_of(index),
            .InterfaceIndex = index,
            .NlMtu = 1500,
            .Connected = TRUE};
    return row->InterfaceLuid.Value != 0 ? NO_ERROR : ERROR_NOT_FOUND;
}

DWORD standin_GetIpNetEntry2(MIB_IPNET_ROW2* row) {
    // By the position of Linux's state bit.
    constexpr NL_NEIGHBOR_STATE kStates[] = {NlnsIncomplete, NlnsReachable,   NlnsStale,     NlnsDelay,
                                             NlnsProbe,      NlnsUnreachable, NlnsPermanent, NlnsPermanent};
    for (const Message& neighbor : Netlink().dump(kGetNeighbor, linux_family(row->Address.si_family))) {
        const auto header = value_of<NeighborHeader>(neighbor.body);
        if (header.state != 0 && header.interface_index == index_of(row->InterfaceLuid, row->InterfaceIndex) &&
            neighbor.attribute(kDestination) == raw(row->Address)) {
            row->State = kStates[std::countr_zero(header.state)];
            return NO_ERROR;
        }
    }
    return ERROR_NOT_FOUND;
}

}  // extern "C"
}  // namespace standin
