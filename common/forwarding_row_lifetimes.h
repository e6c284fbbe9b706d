// Reading and setting the lifetimes of a forwarding row.
#pragma once

#include "common/route_lifetimes.h"
#include "common/win32.h"

#include <iphlpapi.h>

namespace common {

inline RouteLifetimes lifetimes_of(const MIB_IPFORWARD_ROW2& row) {
    return {.valid = row.ValidLifetime, .preferred = row.PreferredLifetime};
}

// On a row that InitializeIpForwardEntry made. A route with an end is no immortal one, whatever that made of it.
inline void set_lifetimes(MIB_IPFORWARD_ROW2& row, RouteLifetimes lifetimes) {
    row.ValidLifetime = lifetimes.valid;
    row.PreferredLifetime = lifetimes.preferred;
    if (!lifetimes.is_immortal()) row.Immortal = FALSE;
}

}  // namespace common
