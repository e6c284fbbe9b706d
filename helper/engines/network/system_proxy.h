// The system proxy. It belongs to the signed-in user, so the GUI changes it, run as that user with "-configproxy".
#pragma once

#include "helper/engines/network/proxy_choice.h"
#include "helper/service/library/config.h"

namespace lumrel {

// Gives up when the user's proxy could not be set: traffic would pass the connection by.
void set_system_proxy(lumrel_config& config, const proxy_choice& choice);

// Without a configuration, and so without a user, it reverts only WinHTTP's proxy and fails.
bool revert_system_proxy(lumrel_config* config);

// Reverts what a crashed service left, if anything, once a client of that user has named the tmp dir.
void revert_orphaned_system_proxy(const session_user& user);

}  // namespace lumrel
