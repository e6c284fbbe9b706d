#include "gui/connection/network/survey.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "common/text.h"

using common::IpAddress;

namespace {

bool is_tunnel(const SurveyedAdapter& adapter) {
    constexpr std::string_view kMarks[] = {"wintun", "tap-windows", "lumrel"};
    const std::string names = common::lower(adapter.name + ' ' + adapter.description);
    return adapter.is_virtual ||
           std::ranges::any_of(kMarks, [&](std::string_view mark) { return common::contains(names, mark); });
}

// fe80::/9 also holds the site-local placeholders that Windows lists as name servers.
bool reaches_beyond_link(const IpAddress& address) {
    if (address.is_unspecified() || address.is_loopback()) return false;
    return !address.is_in(*IpAddress::parse("169.254.0.0"), 16) && !address.is_in(*IpAddress::parse("fe80::"), 9);
}

// The lasting ones first.
std::vector<std::string> usable_addresses(const SurveyedAdapter& adapter, bool ipv6) {
    std::vector<std::string> texts;
    for (const bool passing : {false, true}) {
        for (const SurveyedAddress& each : adapter.addresses) {
            if (each.is_passing == passing && each.address.is_v6 == ipv6 && reaches_beyond_link(each.address)) {
                texts.push_back(each.address.text());
            }
        }
    }
    return texts;
}

// Looks for the uplink of one address family.
class UplinkSearch {
public:
    UplinkSearch(const NetworkSurvey& survey, bool ipv6, const NetworkSnapshot& previous)
        : survey_(survey),
          ipv6_(ipv6),
          previous_(ipv6 ? previous.ipv6 : previous.ipv4),
          was_online_(previous.is_internet_available()) {}

    Uplink find() const {
        if (auto uplink = best_uplink([](const SurveyedRoute& route) { return route.prefix_length == 0; })) {
            return *uplink;
        }
        if (!tunnel_takes_everything()) return {};

        // The tunnel has replaced the default route, or its kill switch has removed it.
        if (was_online_) return previous_is_intact() ? previous_ : Uplink{};
        return best_uplink(leads_to_a_server).value_or(Uplink{});
    }

private:
    static bool leads_to_a_server(const SurveyedRoute& route) {
        return route.prefix_length == route.gateway.bit_count() && !route.gateway.is_unspecified();
    }

    const SurveyedAdapter* adapter_of(uint64_t luid) const {
        const auto found = std::ranges::find(survey_.adapters, luid, &SurveyedAdapter::luid);
        return found == survey_.adapters.end() ? nullptr : &*found;
    }

    std::optional<Uplink> uplink_through(const SurveyedRoute& route) const {
        const SurveyedAdapter* adapter = adapter_of(route.luid);
        if (route.gateway.is_v6 != ipv6_ || !adapter || is_tunnel(*adapter)) return std::nullopt;
        const std::vector<std::string> addresses = usable_addresses(*adapter, ipv6_);
        if (addresses.empty()) return std::nullopt;
        const bool still_assigned = std::ranges::count(addresses, previous_.address) != 0;
        return Uplink{route.luid, adapter->name, still_assigned ? previous_.address : addresses.front(),
                      route.gateway.is_unspecified() ? "" : route.gateway.text()};
    }

    std::optional<Uplink> best_uplink(bool (*qualifies)(const SurveyedRoute&)) const {
        std::optional<Uplink> best;
        std::tuple<uint64_t, bool> best_rank;
        for (const SurveyedRoute& route : survey_.routes) {
            auto uplink = qualifies(route) ? uplink_through(route) : std::nullopt;
            const std::tuple rank(route.metric, uplink != previous_);
            if (!uplink || (best && rank >= best_rank)) continue;
            best = std::move(uplink);
            best_rank = rank;
        }
        return best;
    }

    // Of either family: by a default route, or by its two halves, which only tunnels use.
    bool tunnel_takes_everything() const {
        return std::ranges::any_of(survey_.routes, [this](const SurveyedRoute& route) {
            const SurveyedAdapter* adapter = adapter_of(route.luid);
            return adapter && (route.prefix_length == 1 || (route.prefix_length == 0 && is_tunnel(*adapter)));
        });
    }

    bool previous_is_intact() const {
        const SurveyedAdapter* adapter = adapter_of(previous_.luid);
        return adapter && std::ranges::count(usable_addresses(*adapter, ipv6_), previous_.address) != 0;
    }

    const NetworkSurvey& survey_;
    const bool ipv6_;
    const Uplink& previous_;
    const bool was_online_;
};

// A tunnel's come first, so that the program's own lookups stay inside it.
std::vector<std::string> list_dns_servers(const NetworkSurvey& survey, const NetworkSnapshot& snapshot) {
    const auto rank = [&](const SurveyedAdapter& adapter) {
        const bool is_uplink = adapter.luid == snapshot.ipv4.luid || adapter.luid == snapshot.ipv6.luid;
        return std::tuple(!is_tunnel(adapter), !is_uplink);
    };
    std::vector<SurveyedAdapter> adapters = survey.adapters;
    std::ranges::stable_sort(adapters, {}, rank);

    std::vector<std::string> servers;
    for (const SurveyedAdapter& adapter : adapters) {
        for (const IpAddress& server : adapter.dns_servers) {
            const bool usable = !server.is_v6 || server.is_loopback() || reaches_beyond_link(server);
            if (usable && std::ranges::count(servers, server.text()) == 0) servers.push_back(server.text());
        }
    }
    return servers;
}

}  // namespace

NetworkSnapshot describe_network(const NetworkSurvey& survey, const NetworkSnapshot& previous) {
    NetworkSnapshot snapshot;
    snapshot.ipv4 = UplinkSearch(survey, /*ipv6=*/false, previous).find();
    snapshot.ipv6 = UplinkSearch(survey, /*ipv6=*/true, previous).find();
    snapshot.dns_servers = list_dns_servers(survey, snapshot);
    for (const SurveyedAdapter& adapter : survey.adapters) {
        if (is_tunnel(adapter)) continue;
        snapshot.interfaces.push_back(
            {adapter.name, usable_addresses(adapter, /*ipv6=*/false), usable_addresses(adapter, /*ipv6=*/true)});
    }
    return snapshot;
}

bool loses_an_uplink(const NetworkSnapshot& before, const NetworkSnapshot& after) {
    return (before.ipv4.is_usable() && !after.ipv4.is_usable()) || (before.ipv6.is_usable() && !after.ipv6.is_usable());
}

std::vector<ShareableAddress> NetworkSnapshot::shareable_addresses() const {
    std::vector<ShareableAddress> shareable;
    for (const SharingInterface& each : interfaces) {
        for (const auto* addresses : {&each.ipv4_addresses, &each.ipv6_addresses}) {
            for (const std::string& address : *addresses) {
                if (std::ranges::count(shareable, address, &ShareableAddress::ip_address) != 0) continue;
                shareable.push_back({each.name, address});
            }
        }
    }
    return shareable;
}
