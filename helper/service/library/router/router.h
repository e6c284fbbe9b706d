// Runs a configuration on a home router instead of on this computer, through the router's telnet shell.
//
// No command of the pipe reaches these operations. Each opens a session of its own and logs why it failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumrel {

enum class router_state { unknown = 0, error = 1, idle = 2, vpn_running = 4, invalid_credentials = 6, unsuitable = 7 };

struct router_report {
    router_state state = router_state::unknown;
    uint32_t flags = 0;  // of router_flag
    std::string name;    // of the running configuration
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
    std::string log;  // what OpenVPN has logged since the last report
};

// Remembers the router and tries it. Nothing when a value is too long or the port is 0.
std::optional<router_report> lumrel_tell_router(const std::string& address, uint16_t port, const std::string& user,
                                                const std::string& password);

// Only OpenVPN and dns configurations can run on a router. A VPN that runs there is stopped first.
bool lumrel_config_router(const std::string& name);

bool lumrel_revert_router();

// Hands out at most `log_size` bytes of the log; the rest comes with the next report.
router_report lumrel_router_status(size_t log_size);

// Forgets what runs on the router, but not how to reach it.
void router_reset();

}  // namespace lumrel
