// Decides what the system proxy becomes while a connection runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "helper/engines/listeners.h"

namespace lumrel {

struct proxy_choice {
    std::vector<std::string> arguments;  // the verb of "-configproxy" and its operands before the two paths

    // For WinHTTP, whose proxy is that of every account and service: only ever the engine's own listener.
    std::string machine_proxy;
};

// Nothing when the system proxy stays as it is. `own_pac_url` is empty when the engine serves no such file.
std::optional<proxy_choice> choose_system_proxy(const config_contents& config, proxy_ports ports,
                                                const std::string& own_pac_url);

}  // namespace lumrel
