// The user's settings and the facts of the network that one start of a connection goes by.
#pragma once

#include <string>
#include <vector>

#include "common/bypass/rule.h"
#include "gui/settings/model/connection_type.h"

// The writer takes from these what concerns the connection's type.
struct ConnectionOptions {
    std::string ipv4_address;  // of the uplink; empty when it lacks the family
    std::string ipv6_address;
    std::string share_address;  // empty when the proxy is not shared
    std::vector<BypassRule> bypass_rules;

    bool tun_mode = false;
    bool kill_switch = false;
    bool omit_system_proxy = false;
    bool block_dns_override = false;
    bool ignore_hosts_file = false;
    bool system_certificates = false;
    bool show_routing_decisions = false;
    bool trace_connections = false;
    bool only_compatible_servers = false;
    bool prefer_ipv6 = false;
};

// From the settings and the network monitor. Windows only.
ConnectionOptions read_connection_options(ConnectionType type);
