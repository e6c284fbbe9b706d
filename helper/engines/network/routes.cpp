#include "helper/engines/network/routes.h"

#include <algorithm>
#include <mutex>

#include "common/boot_mark.h"
#include "common/forwarding_row_lifetimes.h"
#include "common/socket.h"
#include "common/system_error.h"
#include "common/utf.h"
#include "helper/engines/network/killswitch_record.h"
#include "helper/engines/network/put_back_failures.h"
#include "helper/service/library/adapters.h"
#include "helper/service/library/files.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/log_file.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using common::IpAddress;

// Addresses reserved for documentation: no network has a route of its own for them.
const IpAddress kFarIpv4{.is_v6 = false, .bytes = {192, 0, 2, 255}};
const IpAddress kFarIpv6{.is_v6 = true, .bytes = {0x20, 0x01, 0x0D, 0xB8, 0xFF, 0xFF}};

IpAddress address_of(const SOCKADDR_INET& address, bool is_v6) {
    return common::to_ip_address(reinterpret_cast<const sockaddr*>(&address)).value_or(IpAddress{.is_v6 = is_v6});
}

std::chrono::sys_seconds now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

route route_of(const MIB_IPFORWARD_ROW2& row) {
    const bool is_v6 = row.DestinationPrefix.Prefix.si_family == AF_INET6;
    return {.interface_luid = row.InterfaceLuid.Value,
            .destination = {address_of(row.DestinationPrefix.Prefix, is_v6), row.DestinationPrefix.PrefixLength},
            .next_hop = address_of(row.NextHop, is_v6),
            .metric = row.Metric,
            .lifetimes = common::lifetimes_of(row),
            .read_at = now()};
}

MIB_IPFORWARD_ROW2 row_of(const route& given) {
    MIB_IPFORWARD_ROW2 row;
    InitializeIpForwardEntry(&row);
    row.InterfaceLuid.Value = given.interface_luid;
    row.DestinationPrefix = {common::to_socket_address(given.destination.address),
                             static_cast<UINT8>(given.destination.prefix_length)};
    row.NextHop = common::to_socket_address(given.next_hop);
    row.Metric = given.metric;
    row.Protocol = static_cast<NL_ROUTE_PROTOCOL>(MIB_IPPROTO_NETMGMT);
    common::set_lifetimes(row, given.lifetimes);
    return row;
}

struct default_path {
    route way;
    IpAddress source;
};

std::optional<default_path> find_default_path(bool is_v6, uint32_t interface_index) {
    const SOCKADDR_INET destination = common::to_socket_address(is_v6 ? kFarIpv6 : kFarIpv4);
    MIB_IPFORWARD_ROW2 best{};
    SOCKADDR_INET source{};
    if (GetBestRoute2(nullptr, interface_index, nullptr, &destination, 0, &best, &source) != NO_ERROR)
        return std::nullopt;
    return default_path{route_of(best), address_of(source, is_v6)};
}

// A route that its engine has removed already, as OpenVPN does when it ends in good order, is no failure.
void remove_route(const route& removed) {
    const MIB_IPFORWARD_ROW2 row = row_of(removed);
    if (const DWORD error = DeleteIpForwardEntry2(&row); error != NO_ERROR && error != ERROR_NOT_FOUND) {
        lumrel_log(kOrdinary, "Failed to remove the route to %s: %lu", removed.destination.text().c_str(), error);
    }
}

// The record is read and written again by the engines' steps and by the watch on OpenVPN's routes, each on a thread
// of its own.
std::mutex& record_lock() {
    static std::mutex lock;
    return lock;
}

network_record recorded_state() {
    return read_network_record(network_record_path());
}

// Of this start of Windows, whatever it was read as, and of what the connection added alone: what was not its own
// is taken out as an older record is read.
bool write_record(network_record record) {
    record.boot = common::this_boot_mark();
    record.added_are_own = true;
    return write_network_record(network_record_path(), record);
}

// What an older version recorded without knowing whose it was stays where it is, and the rest is the connection's.
void log_left_in_place(const network_record& record) {
    for (const route& left : added_of_unknown_owner(record)) {
        lumrel_log(kOrdinary,
                   "Leaving the route to %s via %s in place: an earlier version recorded it, and could not tell the "
                   "connection's routes from those of others",
                   left.destination.text().c_str(), left.next_hop.text().c_str());
    }
}

network_record logged_own_part(const network_record& record) {
    log_left_in_place(record);
    return own_part(record);
}

// With the record's lock held. What a record of an earlier start of Windows holds is gone. The record is a running
// connection's from then on, with what it holds already: defaults that a teardown left to a kill switch go back with
// the connection.
bool add_to_record(const network_record& addition) {
    network_record record =
        drop_record_of_earlier_boot(network_record_path()) ? network_record{} : logged_own_part(recorded_state());
    record.added.insert(record.added.end(), addition.added.begin(), addition.added.end());
    record.defaults.insert(record.defaults.end(), addition.defaults.begin(), addition.defaults.end());
    record.defaults_holder = common::DefaultsHolder::connection;
    return write_record(record);
}

// Those of before and those recorded already, with the record's lock held: neither is taken again.
std::vector<route> known_routes(route_table before) {
    std::vector<route> known = recorded_state().added;
    known.insert(known.end(), before.begin(), before.end());
    return known;
}

void record_taken(const std::vector<route>& taken) {
    if (!taken.empty()) add_to_record({.added = taken});
}

// Windows' answer; one that is there already is no failure.
DWORD create_route(const route& added) {
    const MIB_IPFORWARD_ROW2 row = row_of(added);
    const DWORD error = CreateIpForwardEntry2(&row);
    return error == ERROR_OBJECT_ALREADY_EXISTS ? NO_ERROR : error;
}

// A default route that a router advertised goes when its lifetime ends, as it would have without us.
DWORD put_back(const route& lost) {
    if (const auto remaining = route_to_put_back(lost, now())) return create_route(*remaining);
    lumrel_log(kOrdinary, "Not putting back the default route via %s: its lifetime has run out",
               lost.next_hop.text().c_str());
    return NO_ERROR;
}

// What could not go back is tried again at each stop and look: the log tells each failure once while it lasts.
struct told_failures {
    std::mutex lock;
    put_back_failures told;
};

told_failures& failures() {
    static told_failures failures;
    return failures;
}

std::string adapter_text(uint64_t luid) {
    const auto adapter = read_interface(NET_LUID{luid});
    return adapter ? "\"" + common::to_utf8(adapter->Alias) + "\"" : "adapter " + std::to_string(luid);
}

std::string error_text(DWORD error) {
    const std::string text = common::to_utf8(common::system_error_text(error));
    return text.empty() ? "error " + std::to_string(error) : text + " (" + std::to_string(error) + ")";
}

void tell_failure(const std::string& path, const route& failed, DWORD error) {
    {
        told_failures& known = failures();
        const std::lock_guard lock(known.lock);
        if (!known.told.is_news(path, failed, error, lumrel_log_file_starts())) return;
    }
    lumrel_log(kOrdinary, "Could not put back the default route via %s on %s: %s; it is tried again later",
               failed.next_hop.text().c_str(), adapter_text(failed.interface_luid).c_str(), error_text(error).c_str());
}

void tell_put_back(const std::string& path, const route& back) {
    {
        told_failures& known = failures();
        const std::lock_guard lock(known.lock);
        if (!known.told.forget(path, back)) return;
    }
    lumrel_log(kOrdinary, "Put back the default route via %s on %s, which could not go back before",
               back.next_hop.text().c_str(), adapter_text(back.interface_luid).c_str());
}

void forget_failures_but(const std::string& path, route_table still_failing) {
    told_failures& known = failures();
    const std::lock_guard lock(known.lock);
    known.told.keep_only(path, still_failing);
}

std::vector<common::IpRange> host_ranges(const std::vector<IpAddress>& servers) {
    std::vector<common::IpRange> hosts(servers.size());
    std::ranges::transform(servers, hosts.begin(), common::IpRange::of);
    return hosts;
}

}  // namespace

network_record read_network_record(const std::string& path) {
    return common::parse_route_record(read_saved_state(path).value_or(""));
}

bool write_network_record(const std::string& path, const network_record& record) {
    return lumrel_replace_file(path, common::route_record_text(record), file_readers::all_users);
}

bool put_back_recorded(const std::string& path, const std::vector<route>& lost, network_record kept) {
    network_record failed = std::move(kept);
    failed.boot = common::this_boot_mark();
    for (const route& each : lost) {
        if (const DWORD error = put_back(each); error != NO_ERROR) {
            tell_failure(path, each, error);
            failed.defaults.push_back(each);
        } else {
            tell_put_back(path, each);
        }
    }
    forget_failures_but(path, failed.defaults);
    if (failed.defaults.empty()) return lumrel_unlink(path);
    write_network_record(path, failed);
    return false;
}

void log_defaults_left_away(const network_record& record, route_table table, route_table lost) {
    for (const route& each : missing_routes(record.defaults, table)) {
        if (std::ranges::find(lost, each) != lost.end()) continue;
        lumrel_log(kOrdinary,
                   "Not putting back the default route via %s on %s: its adapter has left that network, or has a "
                   "default route by another router",
                   each.next_hop.text().c_str(), adapter_text(each.interface_luid).c_str());
    }
}

bool put_back_failures_told(const std::string& path, route_table routes) {
    told_failures& known = failures();
    const std::lock_guard lock(known.lock);
    return known.told.all_told(path, routes, lumrel_log_file_starts());
}

bool drop_record_of_earlier_boot(const std::string& path) {
    if (!lumrel_access(path) || !is_of_earlier_boot(read_network_record(path), common::this_boot_mark())) return false;
    lumrel_log(kOrdinary, "Dropping %s: it is of an earlier start of Windows, whose routes are gone", path.c_str());
    lumrel_unlink(path);
    return true;
}

std::vector<route> current_routes() {
    std::vector<route> routes;
    for (const MIB_IPFORWARD_ROW2& row : read_routes(AF_UNSPEC)) routes.push_back(route_of(row));
    return routes;
}

std::string default_source_address(bool is_v6) {
    const auto path = find_default_path(is_v6, 0);
    return path && !path->source.is_unspecified() ? path->source.text() : "";
}

std::vector<route> plan_uplink_routes(std::span<const common::IpRange> ranges, uint32_t interface_index) {
    const std::vector<route> table = current_routes();
    std::vector<route> planned;
    for (const bool is_v6 : {false, true}) {
        const auto path = find_default_path(is_v6, interface_index);
        if (!path) continue;
        for (const common::IpRange& range : ranges) {
            if (range.address.is_v6 == is_v6 && depends_on_catch_all(range, table)) {
                planned.push_back({path->way.interface_luid, range, path->way.next_hop});
            }
        }
    }
    return planned;
}

bool add_route(const route& added) {
    const DWORD error = create_route(added);
    if (error == NO_ERROR) return true;
    lumrel_log(kOrdinary, "Failed to add the route to %s: %lu", added.destination.text().c_str(), error);
    return false;
}

void add_host_routes(const std::vector<IpAddress>& servers) {
    const std::vector<route> planned = plan_uplink_routes(host_ranges(servers), 0);
    if (planned.empty() || !record_network_state({.added = planned})) return;
    for (const route& each : planned) add_route(each);
}

void record_new_host_routes(const std::vector<IpAddress>& servers, route_table before) {
    const std::lock_guard lock(record_lock());
    record_taken(new_host_routes(host_ranges(servers), known_routes(before), current_routes()));
}

std::vector<IpAddress> record_new_server_routes(std::span<const IpAddress> servers, route_table before) {
    const std::lock_guard lock(record_lock());
    const std::vector<route> known = known_routes(before);
    const std::vector<route> table = current_routes();
    record_taken(new_server_routes(servers, known, table));
    std::vector<IpAddress> elsewhere;
    for (const route& each : new_routes_by_way_out(known, table)) {
        if (std::ranges::find(servers, each.destination.address) == servers.end()) {
            elsewhere.push_back(each.destination.address);
        }
    }
    return elsewhere;
}

std::string network_record_path() {
    return tmp_path(ipc::kNetworkRestoreFile);
}

bool record_network_state(const network_record& addition) {
    const std::lock_guard lock(record_lock());
    return add_to_record(addition);
}

bool restore_network_state() {
    const std::lock_guard lock(record_lock());
    const std::string path = network_record_path();
    if (!lumrel_access(path) || drop_record_of_earlier_boot(path)) return true;
    const network_record as_read = recorded_state();
    log_left_in_place(as_read);
    const record_undoing undoing = undoing_of(as_read);
    const network_record& record = undoing.acted_on;
    const std::vector<route> table = current_routes();
    for (const route& added : record.added) {
        if (std::ranges::find(table, added) != table.end()) remove_route(added);
    }
    const std::vector<route> lost = lost_default_routes(record, table);
    log_defaults_left_away(record, table, lost);
    if (!lost.empty() && lumrel_killswitch_active()) {
        // It has taken them away on purpose: they wait for a later restore, and a dead kill switch holds them.
        write_record({.defaults = lost, .defaults_holder = common::DefaultsHolder::killswitch});
        return true;
    }
    // What could not be put back stays whose it was, told in words that an older record lacked.
    return put_back_recorded(path, lost, undoing.kept);
}

}  // namespace lumrel
