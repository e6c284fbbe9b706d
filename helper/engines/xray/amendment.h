// Turns a connection's Xray configuration into the one that Xray runs on: local listeners, statistics, log, bypass.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "helper/engines/xray/document.h"

namespace lumrel {

struct xray_surroundings {
    std::string log_path;

    // For TUN mode, in which Xray's own connections and lookups must not run back into the tunnel.
    std::map<std::string, std::string> server_addresses;  // by host name
    std::vector<std::string> local_dns_servers;
    std::string uplink_interface;  // the adapter's name; empty when sockets cannot be bound to it
};

// May give up.
std::string amended_xray_configuration(const config_contents& config, const xray_document& document,
                                       const xray_surroundings& surroundings);

}  // namespace lumrel
