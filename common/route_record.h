// The record of routes to undo that the helper service and the kill switch keep in the service's work folder, one
// route a line, so that whoever survives a crash can put the network back as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_range.h"
#include "common/route_lifetimes.h"

namespace common {

struct RecordedRoute {
    uint64_t interface_luid = 0;
    IpRange destination;
    IpAddress next_hop;  // unspecified when the destination is on the link
    uint32_t metric = 0;
    RouteLifetimes lifetimes;  // as they were when the route was read
    std::chrono::sys_seconds read_at{};

    // When Windows would take the route away by itself: never for one that lives for ever.
    std::chrono::sys_seconds expires_at() const;

    // As for Windows, neither the metric nor the lifetimes are part of a route's identity.
    bool operator==(const RecordedRoute& other) const {
        return interface_luid == other.interface_luid && destination == other.destination && next_hop == other.next_hop;
    }
};

// Whose the taken-away defaults of a connection's record are.
enum class DefaultsHolder {
    unknown,     // an older version wrote no word of it
    connection,  // its engine took them away while it runs
    killswitch,  // a teardown left them away for the kill switch, which had taken them away too
};

struct RouteRecord {
    std::vector<RecordedRoute> added;     // to be removed
    std::vector<RecordedRoute> defaults;  // taken away; to be put back
    std::string boot;                     // the start of Windows they are of (common/boot_mark.h); empty when unknown
    // Whether every route of `added` is one that the connection made. Older versions also recorded host routes that
    // others added by the way of a default route while the connection ran, and wrote no word of it.
    bool added_are_own = false;
    DefaultsHolder defaults_holder = DefaultsHolder::unknown;  // written only when known
};

std::string route_record_text(const RouteRecord& record);

// The line of one taken-away default route, as the record holds it: appending it to a record adds the route.
std::string default_route_line(const RecordedRoute& route);

// The line that dates a record by the start of Windows, written first; older readers pass over it.
std::string boot_line(std::string_view boot);

// Whether the route is to one address alone.
bool is_host_route(const RecordedRoute& route);

// Passes over the lines that it cannot read, and over a last line that lacks its line feed: one that a power cut tore
// as it was written. Records written before lifetimes were kept hold immortal routes.
RouteRecord parse_route_record(std::string_view text);

}  // namespace common
