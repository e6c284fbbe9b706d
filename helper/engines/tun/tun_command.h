// The decisions of TUN mode: what stays outside the tunnel, and the command that starts the engine with tun2proxy.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/ip_range.h"
#include "helper/service/library/config_contents.h"

namespace lumrel {

// tun2proxy answers every DNS query itself, with addresses from this pool. The server's address is one that no other
// program is likely to use, so it can be recognised as ours.
inline constexpr std::string_view kTunAddressPool = "198.18.0.0/15";
inline constexpr std::string_view kTunDnsServer = "198.19.255.53";

// The hosts, and the bypassed ranges less the addresses that exist only inside the tunnel.
std::vector<common::IpRange> ranges_outside_tunnel(const config_contents& config,
                                                   std::span<const common::IpAddress> hosts);

struct tun_launch {
    std::vector<std::string> engine_command;
    uint16_t socks_port;
    std::string log_path;
    std::vector<common::IpRange> outside;
};

std::vector<std::string> twinrun_command(const config_contents& config, const tun_launch& launch);

}  // namespace lumrel
