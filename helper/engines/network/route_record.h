// Routes as values, the "network.restore" record of them, and the decisions on which to add and remove.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_range.h"
#include "common/route_lifetimes.h"

namespace lumrel {

struct route {
    uint64_t interface_luid = 0;
    common::IpRange destination;
    common::IpAddress next_hop;  // unspecified when the destination is on the link
    uint32_t metric = 0;
    common::RouteLifetimes lifetimes;  // as they were when the route was read
    std::chrono::sys_seconds read_at{};

    // As for Windows, neither the metric nor the lifetimes are part of a route's identity.
    bool operator==(const route& other) const {
        return interface_luid == other.interface_luid && destination == other.destination && next_hop == other.next_hop;
    }
};

using route_table = std::span<const route>;

struct network_record {
    std::vector<route> added;     // by us or by tun2proxy; to be removed
    std::vector<route> defaults;  // as they were before TUN mode; a terminated tun2proxy may not have put them back
};

std::string network_record_text(const network_record& record);

// Passes over the lines that it cannot read. Records written before lifetimes were kept hold immortal routes.
network_record parse_network_record(std::string_view text);

// A default route, or one of the halves with which tunnels override it: what tunnels and kill switches take away.
bool is_catch_all(const route& candidate);

std::vector<route> default_routes(route_table table);

// Whether the range would lose its way with the catch-all routes.
bool depends_on_catch_all(const common::IpRange& range, route_table table);

// The routes of `table` to the hosts that `before` did not have: an engine's own, which go with its connection.
std::vector<route> new_host_routes(std::span<const common::IpRange> hosts, route_table before, route_table table);

// Those of `wanted` whose destination has no route in `table`.
std::vector<route> missing_routes(route_table wanted, route_table table);

// The recorded default routes whose interface is still on that network, and has no default route now.
std::vector<route> lost_default_routes(const network_record& record, route_table table);

// The recorded route with what is left of its lifetimes at `now`; nothing when they have run out.
std::optional<route> route_to_put_back(const route& recorded, std::chrono::sys_seconds now);

}  // namespace lumrel
