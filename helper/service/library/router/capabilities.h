// What a router can do, and whether it runs a VPN already.
#pragma once

#include <optional>

#include "helper/service/library/config_contents.h"
#include "helper/service/library/router/router_shell.h"

namespace lumrel {

inline constexpr char kRouterFolder[] = "/tmp/lumrel";

inline std::string router_path(std::string_view file_name) {
    return std::string(kRouterFolder) + "/" + std::string(file_name);
}

enum router_flag : uint32_t {
    kHasOpenVpn = 0x1,  // 2.3 or newer
    kHasScramble = 0x2,
    kHasIptables = 0x4,
    kDnsmasqRunsWithFile = 0x8,
    kDnsmasqHasDefaultFile = 0x10,
    kHasPortHop = 0x20,
};

struct router_capabilities {
    uint32_t flags = 0;
    std::string dnsmasq_file;

    bool suffice() const { return (flags & kHasOpenVpn) && (flags & kHasIptables) && !dnsmasq_file.empty(); }
};

// Logs what is lacking.
router_capabilities check_capabilities(router_shell& shell);

struct running_vpn {
    std::string name;      // empty for one that the user has set up
    host_port management;  // port 0 when only DNS is changed, or OpenVPN has no such interface
};

std::optional<running_vpn> find_running_vpn(router_shell& shell);

}  // namespace lumrel
