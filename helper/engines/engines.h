// The connection kinds and the network settings, as the connection library calls them.
#pragma once

#include "helper/service/library/engine_ops.h"

namespace lumrel {

// For lumrel_set_engine_ops.
engine_ops all_engine_ops();

}  // namespace lumrel
