#include "helper/service/library/physical_interface.h"

#include <algorithm>

#include "common/adapter_list.h"
#include "common/socket.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/service/library/adapters.h"

namespace lumrel {
namespace {

constexpr std::string_view kTunnelAdapterNames[] = {"tap-windows adapter v9", "wintun", "lumrel openvpn"};

bool is_usable(const common::IpAddress& address) {
    static const auto kLinkLocal4 = *common::IpAddress::parse("169.254.0.0");
    static const auto kLinkLocal6 = *common::IpAddress::parse("fe80::");
    const bool link_local = address.is_v6 ? address.is_in(kLinkLocal6, 10) : address.is_in(kLinkLocal4, 16);
    return !link_local && !address.is_loopback();
}

bool is_physical(const adapter_facts& adapter) {
    const std::string names = common::lower(adapter.description + '\n' + adapter.friendly_name);
    for (const std::string_view tunnel : kTunnelAdapterNames) {
        if (common::contains(names, tunnel)) return false;
    }
    if (adapter.type == IF_TYPE_PPP) return true;
    const bool virtual_type = adapter.type == IF_TYPE_PROP_VIRTUAL || adapter.type == IF_TYPE_TUNNEL;
    return adapter.hardware_interface.value_or(!virtual_type && adapter.has_hardware_address);
}

bool is_candidate(const adapter_facts& adapter) {
    return adapter.up && adapter.type != IF_TYPE_SOFTWARE_LOOPBACK && adapter.has_gateway && adapter.index != 0 &&
           std::ranges::any_of(adapter.addresses, is_usable) && is_physical(adapter);
}

adapter_facts facts_of(const IP_ADAPTER_ADDRESSES& adapter, int family) {
    adapter_facts facts{.index = family == AF_INET ? adapter.IfIndex : adapter.Ipv6IfIndex,
                        .type = adapter.IfType,
                        .metric = family == AF_INET ? adapter.Ipv4Metric : adapter.Ipv6Metric,
                        .up = adapter.OperStatus == IfOperStatusUp,
                        .has_gateway = adapter.FirstGatewayAddress != nullptr,
                        .has_hardware_address = adapter.PhysicalAddressLength != 0,
                        .description = common::to_utf8(adapter.Description),
                        .friendly_name = common::to_utf8(adapter.FriendlyName)};
    if (const auto row = read_interface(adapter.Luid)) {
        facts.hardware_interface = row->InterfaceAndOperStatusFlags.HardwareInterface != 0;
    }
    for (const auto* unicast : linked(adapter.FirstUnicastAddress)) {
        const sockaddr* const address = unicast->Address.lpSockaddr;
        if (address->sa_family == family) facts.addresses.push_back(*common::to_ip_address(address));
    }
    return facts;
}

}  // namespace

DWORD choose_physical_interface(std::span<const adapter_facts> adapters) {
    const adapter_facts* best = nullptr;
    for (const adapter_facts& adapter : adapters) {
        if (is_candidate(adapter) && (!best || adapter.metric < best->metric)) best = &adapter;
    }
    return best ? best->index : 0;
}

DWORD physical_default_interface(int family) {
    const ULONG flags =
        GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_ANYCAST;
    const common::AdapterList list(family, flags);
    std::vector<adapter_facts> adapters;
    for (const IP_ADAPTER_ADDRESSES* adapter : list) adapters.push_back(facts_of(*adapter, family));
    return choose_physical_interface(adapters);
}

}  // namespace lumrel
