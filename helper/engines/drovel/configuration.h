// Writes what drovel is started with: its configuration and the proxy auto-configuration file that it serves.
#pragma once

#include <span>
#include <string>

#include "helper/engines/drovel/properties.h"

namespace lumrel {

// The upstreams carry their credentials, their complete options and, as host, an address. May give up.
std::string drovel_configuration(const config_contents& config, const drovel_protocol& protocol,
                                 std::span<const upstream> upstreams);

std::string drovel_pac_script(const drovel_protocol& protocol);

// "-v" to "-vvvv".
std::string drovel_verbosity(const config_contents& config);

}  // namespace lumrel
