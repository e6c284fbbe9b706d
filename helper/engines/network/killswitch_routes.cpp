#include "helper/engines/network/killswitch_routes.h"

#include <algorithm>

#include "helper/engines/network/routes.h"
#include "helper/service/library/files.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/log.h"

namespace lumrel {

// A record that is there already belongs to a kill switch that did not put its routes back: it keeps them.
bool record_killswitch_routes() {
    network_record record = read_network_record(killswitch_record_path());
    for (const route& each : default_routes(current_routes())) {
        if (std::ranges::find(record.defaults, each) == record.defaults.end()) record.defaults.push_back(each);
    }
    return write_network_record(killswitch_record_path(), record);
}

bool killswitch_routes_are_away() {
    if (!lumrel_access(killswitch_record_path())) return false;
    return !lost_default_routes(read_network_record(killswitch_record_path()), current_routes()).empty();
}

bool restore_killswitch_routes() {
    const std::string path = killswitch_record_path();
    if (!lumrel_access(path)) return true;
    const network_record record{.defaults = longest_lived(read_network_record(path).defaults)};
    const std::vector<route> lost = lost_default_routes(record, current_routes());
    if (!lost.empty()) {
        lumrel_log(kOrdinary, "Putting back %zu default route(s) that the killswitch took away", lost.size());
    }
    return put_back_recorded(path, lost);  // what fails waits for the next stop, claim or start of the service
}

}  // namespace lumrel
