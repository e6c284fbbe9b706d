// What the record of a kill switch says: whether it is of this start of Windows, what a kill switch that has died
// holds away, and whether that still holds the network closed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "helper/engines/network/route_record.h"

namespace lumrel {

// A record of a version that did not date them is taken as of this start, as that version took it.
bool is_of_earlier_boot(const network_record& record, std::string_view this_boot);

// A kill switch that has died holds the network closed only while it has taken defaults away and no default route is
// on an adapter that it would watch, whatever router or adapter brought it: one is enough for traffic to leave.
bool record_closes_network(const network_record& record, route_table table, std::span<const uint64_t> watched);

// In place of the adapters that it would watch when they cannot be read: those whose defaults it took.
std::vector<uint64_t> recorded_adapters(const network_record& record);

// Whether the defaults of a connection's record are those that a teardown left away for the kill switch, and no
// running connection's. An older version said nothing of it: its teardown left them in a record of their own, which
// held no route that a connection had added and told that its added routes were its own.
bool defaults_left_to_killswitch(const network_record& connection);

// The undoing of a connection's record, both halves from the record as read: what it acts on (its own part, without
// an older version's host routes of unknown owner), and what stays of the record once it has put back what it could,
// where the defaults that could not go back stay whose they were. Leaving those host routes out first would make a
// running connection's record of such a version look like one that its teardown left to a kill switch.
struct record_undoing {
    network_record acted_on;
    network_record kept;
};
record_undoing undoing_of(const network_record& as_read);

// What a kill switch that has died holds away: the defaults of its own record, and those that a teardown left away
// for it in the connection's record. A running connection's defaults are not among them while the engine that took
// them runs (`engine_runs`, tun2proxy); once it has ended, the tunnel is gone and they are as good as left to it: the
// teardown that follows leaves them away for it.
network_record held_by_killswitch(const network_record& own, const network_record& connection, bool engine_runs);

// What has become of the network that a kill switch which has died held closed.
enum class killswitch_hold {
    closed,    // as it left it
    reopened,  // a default route is on an adapter that it would watch: traffic leaves by it
    nothing,   // it holds no default away: it took none, and none was left to it
};

killswitch_hold hold_of(const network_record& held, route_table table, std::span<const uint64_t> watched);

}  // namespace lumrel
