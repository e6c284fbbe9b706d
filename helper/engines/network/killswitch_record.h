// What the record of a kill switch says: whether it is of this start of Windows, and whether what it took is away.
#pragma once

#include <string_view>

#include "helper/engines/network/route_record.h"

namespace lumrel {

// A record of a version that did not date them is taken as of this start, as that version took it.
bool is_of_earlier_boot(const network_record& record, std::string_view this_boot);

// Away: no route of the adapter has the destination, whatever its next hop, since any of them would carry traffic.
bool all_defaults_away(route_table recorded, route_table table);

}  // namespace lumrel
