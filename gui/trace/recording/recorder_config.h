// What a run of the recorder follows.
#pragma once

#include <set>
#include <string>

#include "gui/trace/text/endpoint.h"

namespace trace {

struct recorder_config {
    std::string tunnel_adapter;  // these three are empty when no tunnel carries the best route
    std::string tunnel_ipv4;
    std::string tunnel_ipv6;
    std::wstring xray_log;  // each is empty for an engine that the connection does not use
    std::wstring drovel_log;
    std::wstring tun2proxy_log;
    std::set<endpoint> server_endpoints;  // where the connection's local proxy listens

    bool operator==(const recorder_config&) const = default;
};

}  // namespace trace
