#include "helper/engines/network/route_record.h"

#include <algorithm>

namespace lumrel {
namespace {

template <typename Test>
std::vector<route> routes_where(route_table routes, Test test) {
    std::vector<route> chosen;
    std::ranges::copy_if(routes, std::back_inserter(chosen), test);
    return chosen;
}

}  // namespace

bool is_catch_all(const route& candidate) {
    return candidate.destination.prefix_length <= 1;
}

std::vector<route> default_routes(route_table table) {
    return routes_where(table, [](const route& each) { return each.destination.prefix_length == 0; });
}

bool depends_on_catch_all(const common::IpRange& range, route_table table) {
    const auto serves_range = [&range](const route& each) {
        return each.destination == range || (!is_catch_all(each) && each.destination.contains(range));
    };
    return !range.address.is_loopback() && std::ranges::none_of(table, serves_range);
}

std::vector<route> new_host_routes(std::span<const common::IpRange> hosts, route_table before, route_table table) {
    return routes_where(table, [hosts, before](const route& each) {
        return std::ranges::find(hosts, each.destination) != hosts.end() &&
               std::ranges::find(before, each) == before.end();
    });
}

std::vector<route> new_routes_by_way_out(route_table before, route_table table) {
    const std::vector<route> ways_out = default_routes(before);
    const auto leaves_as_before = [&ways_out](const route& each) {
        return std::ranges::any_of(ways_out, [&each](const route& way) {
            return !way.next_hop.is_unspecified() && way.interface_luid == each.interface_luid &&
                   way.next_hop == each.next_hop;
        });
    };
    return routes_where(table, [before, &leaves_as_before](const route& each) {
        return common::is_host_route(each) && std::ranges::find(before, each) == before.end() && leaves_as_before(each);
    });
}

std::vector<route> new_server_routes(std::span<const common::IpAddress> servers, route_table before,
                                     route_table table) {
    return routes_where(new_routes_by_way_out(before, table), [servers](const route& each) {
        return std::ranges::find(servers, each.destination.address) != servers.end();
    });
}

std::vector<route> added_of_unknown_owner(const network_record& record) {
    if (record.added_are_own) return {};
    return routes_where(record.added, common::is_host_route);
}

network_record own_part(network_record record) {
    for (const route& left : added_of_unknown_owner(record)) std::erase(record.added, left);
    record.added_are_own = true;
    return record;
}

std::vector<route> missing_routes(route_table wanted, route_table table) {
    return routes_where(wanted, [table](const route& each) { return std::ranges::find(table, each) == table.end(); });
}

std::vector<route> lost_default_routes(const network_record& record, route_table table) {
    const auto is_foreign_default = [&record](const route& each) {
        return each.destination.prefix_length == 0 && std::ranges::find(record.defaults, each) == record.defaults.end();
    };
    return routes_where(missing_routes(record.defaults, table), [table, &is_foreign_default](const route& lost) {
        const auto reaches_gateway = [&lost](const route& each) {
            return each.interface_luid == lost.interface_luid && each.next_hop.is_unspecified() &&
                   (lost.next_hop.is_unspecified() || each.destination.contains(lost.next_hop));
        };
        const auto has_other_router = [&lost, &is_foreign_default](const route& each) {
            return each.interface_luid == lost.interface_luid &&
                   each.destination.address.is_v6 == lost.destination.address.is_v6 && is_foreign_default(each);
        };
        return std::ranges::any_of(table, reaches_gateway) && std::ranges::none_of(table, has_other_router);
    });
}

std::vector<route> longest_lived(route_table routes) {
    std::vector<route> chosen;
    for (const route& each : routes) {
        const auto known = std::ranges::find(chosen, each);
        if (known == chosen.end()) {
            chosen.push_back(each);
        } else if (each.expires_at() > known->expires_at()) {
            *known = each;
        }
    }
    return chosen;
}

std::optional<route> route_to_put_back(const route& recorded, std::chrono::sys_seconds now) {
    const auto lifetimes = common::remaining_lifetimes(recorded.lifetimes, now - recorded.read_at);
    if (!lifetimes) return std::nullopt;
    route put_back = recorded;
    put_back.lifetimes = *lifetimes;
    return put_back;
}

}  // namespace lumrel
