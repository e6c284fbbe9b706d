// What each directive of a connection file does to the configuration.
#pragma once

#include <string_view>

#include "helper/service/library/config_contents.h"

namespace lumrel {

// `text` is "WORD [VALUE]". Gives up on a bad name or secret; other faults are logged and ignored.
void apply_directive(config_contents& config, std::string_view text);

}  // namespace lumrel
