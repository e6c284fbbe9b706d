// The dns kind: a configuration without an engine, which only names DNS servers for SET_DNS.
#pragma once

#include "helper/service/library/config.h"

namespace lumrel {

config_ops dns_ops();

}  // namespace lumrel
