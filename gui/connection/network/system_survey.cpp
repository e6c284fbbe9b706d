#include "gui/connection/network/system_survey.h"

#include <algorithm>
#include <span>

#include "common/adapter_list.h"
#include "common/socket.h"
#include "common/utf.h"
#include "gui/runtime/logger.h"

namespace {

SurveyedAdapter read_adapter(const IP_ADAPTER_ADDRESSES& from) {
    SurveyedAdapter adapter{.luid = from.Luid.Value,
                            .name = common::to_utf8(from.FriendlyName),
                            .description = common::to_utf8(from.Description),
                            .is_virtual = from.IfType == IF_TYPE_PROP_VIRTUAL || from.IfType == IF_TYPE_TUNNEL};
    for (const auto* each = from.FirstUnicastAddress; each; each = each->Next) {
        const auto address = common::to_ip_address(each->Address.lpSockaddr);
        const bool deprecated = each->DadState == IpDadStateDeprecated;
        if (!address || (each->DadState != IpDadStatePreferred && !deprecated)) continue;
        adapter.addresses.push_back({*address, deprecated || each->SuffixOrigin == IpSuffixOriginRandom});
    }
    for (const auto* each = from.FirstDnsServerAddress; each; each = each->Next) {
        if (const auto server = common::to_ip_address(each->Address.lpSockaddr)) adapter.dns_servers.push_back(*server);
    }
    return adapter;
}

std::optional<SurveyedRoute> read_route(const MIB_IPFORWARD_ROW2& row, const common::AdapterList& adapters) {
    const auto found = std::ranges::find(adapters, row.InterfaceLuid.Value,
                                         [](const IP_ADAPTER_ADDRESSES* adapter) { return adapter->Luid.Value; });
    if (found == adapters.end()) return std::nullopt;
    const bool ipv6 = row.DestinationPrefix.Prefix.si_family == AF_INET6;
    const auto gateway = common::to_ip_address(reinterpret_cast<const sockaddr*>(&row.NextHop));
    return SurveyedRoute{.luid = row.InterfaceLuid.Value,
                         .prefix_length = row.DestinationPrefix.PrefixLength,
                         .gateway = gateway.value_or(common::IpAddress{.is_v6 = ipv6}),
                         .metric = uint64_t{row.Metric} + (ipv6 ? (*found)->Ipv6Metric : (*found)->Ipv4Metric)};
}

}  // namespace

std::optional<NetworkSurvey> survey_network() {
    const common::AdapterList adapters(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST);
    if (adapters.error() == ERROR_NO_DATA) return NetworkSurvey{};

    common::Owner<MIB_IPFORWARD_TABLE2*, FreeMibTable> table;
    const DWORD error = adapters.error() ? adapters.error() : GetIpForwardTable2(AF_UNSPEC, table.put());
    if (error != NO_ERROR) {
        Logger::print(L"Network monitor: cannot read the adapters and routes: error %lu", error);
        return std::nullopt;
    }

    NetworkSurvey survey;
    for (const IP_ADAPTER_ADDRESSES* adapter : adapters) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        survey.adapters.push_back(read_adapter(*adapter));
    }
    for (const MIB_IPFORWARD_ROW2& row : std::span(table.get()->Table, table.get()->NumEntries)) {
        if (const auto route = read_route(row, adapters)) survey.routes.push_back(*route);
    }
    return survey;
}
