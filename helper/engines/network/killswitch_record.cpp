#include "helper/engines/network/killswitch_record.h"

#include <algorithm>

namespace lumrel {

bool is_of_earlier_boot(const network_record& record, std::string_view this_boot) {
    return !record.boot.empty() && !this_boot.empty() && record.boot != this_boot;
}

bool record_closes_network(const network_record& record, route_table table, std::span<const uint64_t> watched) {
    return !record.defaults.empty() && std::ranges::none_of(default_routes(table), [watched](const route& each) {
        return std::ranges::find(watched, each.interface_luid) != watched.end();
    });
}

std::vector<uint64_t> recorded_adapters(const network_record& record) {
    std::vector<uint64_t> adapters;
    for (const route& each : record.defaults) adapters.push_back(each.interface_luid);
    return adapters;
}

bool defaults_left_to_killswitch(const network_record& connection) {
    using holder = common::DefaultsHolder;
    if (connection.defaults.empty()) return false;
    if (connection.defaults_holder != holder::unknown) return connection.defaults_holder == holder::killswitch;
    return connection.added_are_own && connection.added.empty();
}

record_undoing undoing_of(const network_record& as_read) {
    using holder = common::DefaultsHolder;
    const bool left = defaults_left_to_killswitch(as_read);
    return {.acted_on = own_part(as_read),
            .kept = {.added_are_own = true, .defaults_holder = left ? holder::killswitch : holder::connection}};
}

network_record held_by_killswitch(const network_record& own, const network_record& connection, bool engine_runs) {
    network_record held{.defaults = own.defaults, .boot = own.boot};
    if (defaults_left_to_killswitch(connection) || !engine_runs) {
        held.defaults.insert(held.defaults.end(), connection.defaults.begin(), connection.defaults.end());
    }
    return held;
}

killswitch_hold hold_of(const network_record& held, route_table table, std::span<const uint64_t> watched) {
    if (held.defaults.empty()) return killswitch_hold::nothing;
    return record_closes_network(held, table, watched) ? killswitch_hold::closed : killswitch_hold::reopened;
}

}  // namespace lumrel
