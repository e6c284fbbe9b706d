// Decides when a configuration's DNS servers are applied to the computer and taken back.
#pragma once

#include <string_view>

namespace lumrel {

// Applies the servers that answer on port 53. With none the system keeps its own, which is a success.
bool lumrel_set_dns(std::string_view name);
bool lumrel_revert_dns(std::string_view name);
bool lumrel_reset_dns(std::string_view name);

// Restores the settings saved in the tmp dir, whichever configuration or run of the service left them.
bool revert_saved_dns();

}  // namespace lumrel
