// What the record of a kill switch says: whether it is of this start of Windows, and whether it still holds the
// network closed.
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

}  // namespace lumrel
