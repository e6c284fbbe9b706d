// Linux's routes and interfaces in Windows' terms.
#pragma once

#include "common/win32.h"
#include "tests/standins/iphlpapi/netlink.h"

#include <iphlpapi.h>

namespace standin {

// Wine gives an interface the index that it has in Linux.
NET_LUID luid_of(NET_IFINDEX index);

// Nothing for a route that is not a unicast one of the main table.
std::optional<MIB_IPFORWARD_ROW2> to_row(const Message& route);

}  // namespace standin
