// The Xray kind.
#pragma once

#include "helper/service/library/engine_ops.h"

namespace lumrel {

config_ops xray_ops();

// One row for each outbound to a server: its tag, the server, and its counters.
std::optional<outbound_rows> xray_get_outbound_stats(lumrel_config& config);

}  // namespace lumrel
