#include "gui/trace/probes/adapters.h"

#include "common/adapter_list.h"
#include "common/utf.h"
#include "gui/trace/probes/socket_address.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

std::string text_or_empty(const wchar_t* text) {
    return text ? common::to_utf8(text) : "";
}

adapter describe(const IP_ADAPTER_ADDRESSES& record) {
    adapter described{.luid = record.Luid.Value,
                      .interface_type = record.IfType,
                      .name = text_or_empty(record.FriendlyName),
                      .description = text_or_empty(record.Description)};
    for (const auto* unicast = record.FirstUnicastAddress; unicast; unicast = unicast->Next) {
        if (const auto address = common::to_ip_address(unicast->Address.lpSockaddr)) {
            described.addresses.push_back(*address);
        }
    }
    return described;
}

bool is_tunnel(const adapter& candidate) {
    return contains_any(common::lower(candidate.description), {"wintun", "tap-windows", "lumrel openvpn"}) ||
           contains_any(common::lower(candidate.name), {"wintun", "lumrel openvpn"}) ||
           candidate.interface_type == IF_TYPE_PROP_VIRTUAL || candidate.interface_type == IF_TYPE_TUNNEL;
}

bool is_ipv6_link_local(const common::IpAddress& address) {
    return address.is_in(*common::IpAddress::parse("fe80::"), 10);
}

}  // namespace

std::vector<adapter> adapter_addresses() {
    const common::AdapterList list(AF_UNSPEC,
                                   GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER);
    std::vector<adapter> adapters;
    for (const IP_ADAPTER_ADDRESSES* record : list) adapters.push_back(describe(*record));
    return adapters;
}

std::map<std::string, std::string> adapter_names_by_address() {
    std::map<std::string, std::string> names;
    for (const adapter& holder : adapter_addresses()) {
        for (const common::IpAddress& address : holder.addresses) names[address.text()] = holder.name;
    }
    return names;
}

tunnel_route route_through(const adapter& carrier) {
    if (!is_tunnel(carrier)) return {};
    tunnel_route route{.via_tunnel = true, .adapter_name = carrier.name};
    for (const common::IpAddress& address : carrier.addresses) {
        std::string& text = address.is_v6 ? route.ipv6 : route.ipv4;
        if (text.empty() && !is_ipv6_link_local(address)) text = address.text();
    }
    return route;
}

tunnel_route default_route_via_tunnel() {
    const socket_address somewhere = *parse_address("198.51.100.1");  // only looked up; nothing is sent there
    MIB_IPFORWARD_ROW2 best{};
    socket_address source{};
    if (GetBestRoute2(nullptr, 0, nullptr, &somewhere, 0, &best, &source) != NO_ERROR) return {};
    for (const adapter& candidate : adapter_addresses()) {
        if (candidate.luid == best.InterfaceLuid.Value) return route_through(candidate);
    }
    return {};
}

uint32_t interface_index_of_luid(uint64_t luid) {
    const NET_LUID interface_luid{.Value = luid};
    NET_IFINDEX index = 0;
    return luid != 0 && ConvertInterfaceLuidToIndex(&interface_luid, &index) == NO_ERROR ? index : 0;
}

}  // namespace trace
