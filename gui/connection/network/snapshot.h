// What the network monitor knows at one moment. All texts are UTF-8, and empty when there is no such thing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/runtime/sharing_choice.h"

// The physical way to the internet for one address family.
struct Uplink {
    uint64_t luid = 0;
    std::string interface_name;
    std::string address;
    std::string gateway;

    bool is_usable() const { return !address.empty(); }
    bool operator==(const Uplink&) const = default;
};

struct ShareableAddress {
    std::string interface_id;  // the interface's name
    std::string ip_address;

    bool operator==(const ShareableAddress&) const = default;
};

struct NetworkSnapshot {
    Uplink ipv4;
    Uplink ipv6;
    std::vector<SharingInterface> interfaces;  // those that are up, without tunnels and loopback
    std::vector<std::string> dns_servers;

    bool is_internet_available() const { return ipv4.is_usable() || ipv6.is_usable(); }
    const std::string& primary_interface_name() const { return (ipv4.is_usable() ? ipv4 : ipv6).interface_name; }
    std::vector<ShareableAddress> shareable_addresses() const;  // each address once
};

// Whether a family that had a way out has none now. The kill switch takes the default routes away one family at a
// time, so the other family may still be up when it has struck.
bool loses_an_uplink(const NetworkSnapshot& before, const NetworkSnapshot& after);

struct PrimaryRouteInfo {
    std::string ipv4_address;
    std::string ipv6_address;
    uint64_t ipv4_luid = 0;
    uint64_t ipv6_luid = 0;
    std::string ipv4_interface_name;
    std::string ipv6_interface_name;
};
