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

}  // namespace lumrel
