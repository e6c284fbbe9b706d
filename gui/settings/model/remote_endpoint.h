// Finds the address that an engine's configuration connects to.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "gui/settings/model/connection_type.h"
#include "gui/settings/model/property.h"

struct RemoteEndpoint {
    std::string host;
    uint16_t port = 0;
    bool valid = false;

    bool operator==(const RemoteEndpoint&) const = default;
};

RemoteEndpoint remote_endpoint_of(ConnectionType type, const PropertyList& properties);

// "host:port" or "[host]:port". Text after the port's digits is ignored.
RemoteEndpoint parse_host_port(std::string_view text);

// The server of the outbound tagged "proxy", or else of the first outbound that names one.
RemoteEndpoint xray_proxy_endpoint(const nlohmann::json& configuration);
