// Finds out whether the first child accepts connections yet.
#pragma once

#include "tools/twinrun/options.h"

namespace twinrun {

// One attempt of at most a second; the connection is not kept. Winsock must be started.
bool try_connect_endpoint(const Endpoint& endpoint);

}  // namespace twinrun
