#include "helper/engines/openvpn/routed_hosts.h"

#include <algorithm>

namespace lumrel {
namespace {

using words = std::span<const std::string>;

// What OpenVPN reads for a missing netmask, and the words that stand for it: a blank one and "default".
bool is_host_netmask(words arguments, size_t at) {
    return arguments.size() <= at || arguments[at].empty() || arguments[at] == "255.255.255.255" ||
           arguments[at] == "default";
}

// The network of a route may also be a word for an address that OpenVPN knows: the server's, which is among the
// remotes already, or a gateway's. None is a name to look up.
bool is_host_name(const std::string& network) {
    return network != "remote_host" && network != "vpn_gateway" && network != "net_gateway";
}

// route NETWORK [NETMASK [GATEWAY [METRIC]]]
bool is_host_route_by_network_gateway(words route) {
    return route.size() >= 4 && is_host_netmask(route, 2) && route[3] == "net_gateway";
}

bool has_flag(words option, std::string_view flag) {
    return std::ranges::find(option, flag) != option.end();
}

void add_name(std::vector<std::string>& names, const std::string& name) {
    if (!name.empty() && std::ranges::find(names, name) == names.end()) names.push_back(name);
}

}  // namespace

openvpn_routed_hosts openvpn_hosts_routed_past_tunnel(const config_contents& config,
                                                      std::span<const openvpn_option> options) {
    openvpn_routed_hosts hosts;
    for (const host_port& remote : config.remotes) add_name(hosts.names, remote.host);
    for (const proxy_entry& proxy : config.proxies) add_name(hosts.names, proxy.host);
    for (const openvpn_option& option : options) {
        if (option.shape != openvpn_option::form::line) continue;
        words line = option.words;
        if (line.size() > 2 && line[0] == "setenv" && line[1] == "opt") line = line.subspan(2);
        const std::string& name = line.front();
        if (name == "route" && is_host_route_by_network_gateway(line) && is_host_name(line[1]))
            add_name(hosts.names, line[1]);
        if ((name == "http-proxy" || name == "socks-proxy") && line.size() > 1) add_name(hosts.names, line[1]);
        if (name == "redirect-gateway" || name == "redirect-private") {
            hosts.dhcp_server = hosts.dhcp_server || has_flag(line, "bypass-dhcp");
            hosts.dns_servers = hosts.dns_servers || has_flag(line, "bypass-dns");
        }
    }
    return hosts;
}

}  // namespace lumrel
