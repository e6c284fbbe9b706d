#include "helper/engines/network/killswitch_routes.h"

#include <algorithm>

#include "common/boot_mark.h"
#include "helper/engines/network/killswitch_record.h"
#include "helper/engines/network/routes.h"
#include "helper/service/library/files.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

// Nothing for a record of an earlier start of Windows, or none.
std::optional<network_record> record_of_this_boot() {
    const std::string path = killswitch_record_path();
    if (!lumrel_access(path)) return std::nullopt;
    network_record record = read_network_record(path);
    if (is_of_earlier_boot(record, common::this_boot_mark())) return std::nullopt;
    return record;
}

}  // namespace

// A record that is there already belongs to a kill switch that did not put its routes back: it keeps them.
bool record_killswitch_routes() {
    network_record record = record_of_this_boot().value_or(network_record{});
    record.boot = common::this_boot_mark();
    for (const route& each : default_routes(current_routes())) {
        if (std::ranges::find(record.defaults, each) == record.defaults.end()) record.defaults.push_back(each);
    }
    return write_network_record(killswitch_record_path(), record);
}

bool killswitch_routes_are_away() {
    const std::optional<network_record> record = record_of_this_boot();
    return record && !record->defaults.empty() && all_defaults_away(record->defaults, current_routes());
}

bool restore_killswitch_routes() {
    const std::string path = killswitch_record_path();
    if (!lumrel_access(path) || drop_killswitch_record_of_earlier_boot()) return true;
    network_record record = read_network_record(path);
    record.defaults = longest_lived(record.defaults);
    const std::vector<route> lost = lost_default_routes(record, current_routes());
    if (!lost.empty()) {
        lumrel_log(kOrdinary, "Putting back %zu default route(s) that the killswitch took away", lost.size());
    }
    return put_back_recorded(path, lost);  // what fails waits for the next stop of the killswitch
}

bool drop_killswitch_record_of_earlier_boot() {
    return drop_record_of_earlier_boot(killswitch_record_path());
}

}  // namespace lumrel
