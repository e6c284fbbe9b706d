// The hosts to which a connection's configuration leads OpenVPN to add routes past its tunnel, by the gateway of the
// network: the only host routes by that way that go with the connection.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "helper/engines/openvpn/options.h"

namespace lumrel {

struct openvpn_routed_hosts {
    // Names and address literals: the servers, the proxies that OpenVPN reaches them through, and the hosts of the
    // `route HOST 255.255.255.255 net_gateway` lines.
    std::vector<std::string> names;
    bool dhcp_server = false;  // the network's, by bypass-dhcp
    bool dns_servers = false;  // the network's, by bypass-dns
};

// The servers count whatever the configuration's flags: OpenVPN routes the one it reaches whenever it redirects the
// gateway or the private networks, also when the server asks it to.
openvpn_routed_hosts openvpn_hosts_routed_past_tunnel(const config_contents& config,
                                                      std::span<const openvpn_option> options);

}  // namespace lumrel
