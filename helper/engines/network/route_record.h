// Routes as values and the decisions on which to add and remove.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "common/route_record.h"

namespace lumrel {

// Routes are kept as the record holds them.
using route = common::RecordedRoute;
using route_table = std::span<const route>;
using network_record = common::RouteRecord;

// A default route, or one of the halves with which tunnels override it: what tunnels and kill switches take away.
bool is_catch_all(const route& candidate);

std::vector<route> default_routes(route_table table);

// Whether the range would lose its way with the catch-all routes.
bool depends_on_catch_all(const common::IpRange& range, route_table table);

// The routes of `table` to the hosts that `before` did not have: an engine's own, which go with its connection.
std::vector<route> new_host_routes(std::span<const common::IpRange> hosts, route_table before, route_table table);

// The host routes of `table` that `before` lacked and that leave by the gateway of one of its default routes: those
// that an engine adds to reach hosts past its tunnel, and those that anybody else adds meanwhile.
std::vector<route> new_routes_by_way_out(route_table before, route_table table);

// Of those, the ones to `servers`, the hosts that the connection's engine adds routes to: they go with the
// connection. A host route to any other address is somebody else's.
std::vector<route> new_server_routes(std::span<const common::IpAddress> servers, route_table before, route_table table);

// The routes of `record.added` whose owner it cannot tell: in a record of an older version, which also took the host
// routes that others added by the way of a default route while a connection ran, its host routes. They are left.
std::vector<route> added_of_unknown_owner(const network_record& record);

// The part of the record that the connection's undoing acts on: without those routes, and so all its own.
network_record own_part(network_record record);

// Those of `wanted` that `table` lacks, each matched as it was recorded: destination, next hop and interface. A
// route to the same destination by another way is another route.
std::vector<route> missing_routes(route_table wanted, route_table table);

// The recorded default routes that are away while their interface is still on that network and has no default of
// that family by a router that the record does not hold: a network with the same subnet and another router is
// another network. An adapter's second router is put back though its first has come back.
std::vector<route> lost_default_routes(const network_record& record, route_table table);

// Each route once, in the order of its first record, with the longest to live of its records: a kill switch records a
// route again when it came back renewed.
std::vector<route> longest_lived(route_table routes);

// The recorded route with what is left of its lifetimes at `now`; nothing when they have run out.
std::optional<route> route_to_put_back(const route& recorded, std::chrono::sys_seconds now);

}  // namespace lumrel
