#include "helper/engines/network/killswitch_routes.h"

#include <algorithm>

#include "common/adapter_list.h"
#include "common/boot_mark.h"
#include "helper/engines/network/killswitch_record.h"
#include "helper/engines/network/routes.h"
#include "helper/service/library/files.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/program_names.h"

namespace lumrel {
namespace {

// Nothing for a record of an earlier start of Windows, or none.
std::optional<network_record> record_of_this_boot(const std::string& path) {
    if (!lumrel_access(path)) return std::nullopt;
    network_record record = read_network_record(path);
    if (is_of_earlier_boot(record, common::this_boot_mark())) return std::nullopt;
    return record;
}

std::optional<network_record> killswitch_record_of_this_boot() {
    return record_of_this_boot(killswitch_record_path());
}

network_record connection_record_of_this_boot() {
    return record_of_this_boot(network_record_path()).value_or(network_record{});
}

// The engine that takes the defaults in TUN mode.
bool tun_engine_runs() {
    return find_process_by_image_path(service_folder() + "/" + std::string(kTun2proxyProgram)).has_value();
}

// Those that the kill switch would watch now, as it sees them when it watches no tunnel of its own naming.
std::optional<std::vector<uint64_t>> watched_adapters() {
    const common::AdapterList list(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST);
    if (list.error()) return std::nullopt;
    std::vector<uint64_t> watched;
    for (const IP_ADAPTER_ADDRESSES* each : list) {
        const common::Adapter adapter = common::adapter_of(*each);
        if (common::adapter_role(adapter, "", common::lower_case_name) == common::AdapterRole::watched) {
            watched.push_back(adapter.luid);
        }
    }
    return watched;
}

}  // namespace

// A record that is there already belongs to a kill switch that did not put its routes back and that still holds the
// network closed: the service's look, which a start runs first, has ended any other.
bool record_killswitch_routes() {
    network_record record = killswitch_record_of_this_boot().value_or(network_record{});
    record.boot = common::this_boot_mark();
    for (const route& each : default_routes(current_routes())) {
        if (std::ranges::find(record.defaults, each) == record.defaults.end()) record.defaults.push_back(each);
    }
    return write_network_record(killswitch_record_path(), record);
}

killswitch_hold dead_killswitch_hold() {
    const std::optional<network_record> own = killswitch_record_of_this_boot();
    if (!own) return killswitch_hold::nothing;
    const network_record held = held_by_killswitch(*own, connection_record_of_this_boot(), tun_engine_runs());
    const std::vector<uint64_t> watched = watched_adapters().value_or(recorded_adapters(held));
    return hold_of(held, current_routes(), watched);
}

bool killswitch_record_closes_network() {
    return dead_killswitch_hold() == killswitch_hold::closed;
}

bool connection_record_is_left_to_killswitch() {
    return defaults_left_to_killswitch(connection_record_of_this_boot());
}

bool left_defaults_are_told_failures() {
    const network_record own = killswitch_record_of_this_boot().value_or(network_record{});
    const network_record connection = connection_record_of_this_boot();
    const bool connection_told =
        !defaults_left_to_killswitch(connection) || put_back_failures_told(network_record_path(), connection.defaults);
    return connection_told && put_back_failures_told(killswitch_record_path(), own.defaults);
}

bool restore_killswitch_routes() {
    const std::string path = killswitch_record_path();
    if (!lumrel_access(path) || drop_killswitch_record_of_earlier_boot()) return true;
    network_record record = read_network_record(path);
    record.defaults = longest_lived(record.defaults);
    const std::vector<route> table = current_routes();
    const std::vector<route> lost = lost_default_routes(record, table);
    log_defaults_left_away(record, table, lost);
    if (!lost.empty() && !put_back_failures_told(path, lost)) {
        lumrel_log(kOrdinary, "Putting back %zu default route(s) that the killswitch took away", lost.size());
    }
    return put_back_recorded(path, lost);  // what fails waits for the next stop of the killswitch
}

void end_killswitch_record() {
    if (!drop_killswitch_record_of_earlier_boot()) lumrel_unlink(killswitch_record_path());
}

bool drop_killswitch_record_of_earlier_boot() {
    return drop_record_of_earlier_boot(killswitch_record_path());
}

}  // namespace lumrel
