// The two kinds that drovel carries.
#pragma once

#include "helper/service/library/config.h"

namespace lumrel {

config_ops sirrow_ops();
config_ops shadowsocks_ops();

}  // namespace lumrel
