#include "killswitch/blocker.h"

#include <algorithm>
#include <utility>

namespace killswitch {
namespace {

constexpr uint32_t kExceptionMetric = 1;

// A route that comes back and is deleted again keeps its first record.
void remember_route(std::vector<Route>& record, const Route& route) {
    if (std::ranges::none_of(record, [&](const Route& known) { return same_route(known, route); })) {
        record.push_back(route);
    }
}

std::string failed(ErrorCode error) {
    return " failed: " + std::to_string(error);
}

}  // namespace

void Blocker::block_default_routes(Family family) {
    const auto table = system_.routes(family);
    if (table.error) return system_.log("GetIpForwardTable2" + failed(table.error));

    for (const Route& route : table.value) {
        const Adapter* adapter = adapters_.find_interface_by_luid(route.luid);
        if (!route.is_default() || !adapter) continue;
        const std::string text = route_to_text(route) + " on " + adapter->friendly_name;
        journal_.record(route);
        if (const ErrorCode error = system_.delete_route(route)) {
            system_.log("deleting " + text + failed(error));
            continue;
        }
        system_.log("deleted " + text);
        remember_deleted(route);
        add_exception_routes(*adapter, route);
    }
}

// A route that comes back and is deleted again keeps its first row, but takes the lifetimes that it came back with:
// a router that advertises itself again renews them.
void Blocker::remember_deleted(const Route& route) {
    const auto known = std::ranges::find_if(
        deleted_routes_, [&](const DeletedRoute& deleted) { return same_route(deleted.row, route); });
    if (known == deleted_routes_.end()) {
        deleted_routes_.push_back({route, system_.uptime()});
    } else {
        known->row.lifetimes = route.lifetimes;
        known->deleted_at = system_.uptime();
    }
}

void Blocker::add_exception_routes(const Adapter& adapter, const Route& deleted) {
    for (const common::IpAddress& address : exception_addresses_) {
        if (address.is_v6 != deleted.destination.is_v6) continue;
        const Route route{.luid = adapter.luid,
                          .interface_index = deleted.interface_index,
                          .destination = address,
                          .prefix_length = address.bit_count(),
                          .next_hop = deleted.next_hop,
                          .next_hop_zone = deleted.next_hop_zone,
                          .metric = kExceptionMetric};
        const ErrorCode error = system_.create_route(route);
        if (error && error != kAlreadyExists) {
            system_.log("adding exception " + route_to_text(route) + failed(error));
            continue;
        }
        system_.log("added exception " + route_to_text(route) + " on " + adapter.friendly_name);
        if (!error) remember_route(exception_routes_, route);
    }
}

void Blocker::restore_routes() {
    for (const Route& route : std::exchange(exception_routes_, {})) {
        const ErrorCode error = system_.delete_route(route);
        system_.log("removed exception " + route_to_text(route) + (error ? " (" + std::to_string(error) + ")" : ""));
    }
    for (const DeletedRoute& deleted : std::exchange(deleted_routes_, {})) restore(deleted);
}

// With what is left of its lifetimes: a default route that a router advertised must go when the router is gone.
void Blocker::restore(const DeletedRoute& deleted) {
    const std::string text = route_to_text(deleted.row);
    const auto lifetimes = common::remaining_lifetimes(deleted.row.lifetimes, system_.uptime() - deleted.deleted_at);
    if (!lifetimes) return system_.log("not restoring " + text + ": its lifetime has run out");

    Route restored = deleted.row;
    restored.lifetimes = *lifetimes;
    const ErrorCode error = system_.create_route(restored);
    if (error && error != kAlreadyExists) return system_.log("restoring " + text + failed(error));
    system_.log("restored " + text + (error ? " (was back already)" : ""));
}

}  // namespace killswitch
