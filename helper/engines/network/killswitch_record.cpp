#include "helper/engines/network/killswitch_record.h"

#include <algorithm>

namespace lumrel {

bool is_of_earlier_boot(const network_record& record, std::string_view this_boot) {
    return !record.boot.empty() && !this_boot.empty() && record.boot != this_boot;
}

bool all_defaults_away(route_table recorded, route_table table) {
    return std::ranges::none_of(recorded, [table](const route& taken) {
        return std::ranges::any_of(table, [&taken](const route& each) {
            return each.interface_luid == taken.interface_luid && each.destination == taken.destination;
        });
    });
}

}  // namespace lumrel
