// A row of the forwarding table, as the kill switch sees it.
#pragma once

#include <string>

#include "common/ip_address.h"
#include "common/route_lifetimes.h"

namespace killswitch {

using Luid = uint64_t;

enum class Family { v4, v6 };
inline constexpr Family kFamilies[] = {Family::v4, Family::v6};

inline constexpr uint32_t kProtocolNetMgmt = 3;

struct Route {
    Luid luid = 0;
    uint32_t interface_index = 0;
    common::IpAddress destination;
    int prefix_length = 0;
    common::IpAddress next_hop;
    uint32_t next_hop_zone = 0;  // of a link-local IPv6 gateway
    uint32_t metric = 0;
    uint32_t protocol = kProtocolNetMgmt;
    bool loopback = false;
    common::RouteLifetimes lifetimes;  // as they were when the row was read

    bool is_default() const { return prefix_length == 0; }

    // Tunnels take all traffic with a default route or with two routes of prefix length 1.
    bool is_default_or_half() const { return prefix_length <= 1; }
};

// Metric, protocol and lifetimes are no part of a route's identity.
bool same_route(const Route& left, const Route& right);

// For example "0.0.0.0/0 via 192.168.1.1 if 12 metric 25 NetMgmt".
std::string route_to_text(const Route& route);

}  // namespace killswitch
