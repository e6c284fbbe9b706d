// The engines that a connection can use and the states that it passes through.
#pragma once

#include <cstdint>
#include <string_view>

enum class ConnectionType : int32_t { Unknown = 1, OpenVPN = 2, Sirrow = 3, Shadowsocks = 4, DNS = 5, Xray = 6 };

constexpr bool runs_on_drovel(ConnectionType type) {
    return type == ConnectionType::Sirrow || type == ConnectionType::Shadowsocks;
}

// The engines that offer a local SOCKS and HTTP proxy.
constexpr bool is_proxy_engine(ConnectionType type) {
    return runs_on_drovel(type) || type == ConnectionType::Xray;
}

enum class ConnectionState : int32_t {
    NotConnected = 0,
    Disconnecting = 1,
    Starting = 2,
    Connecting = 3,
    Connected = 4,
    Unavailable = 5,
    Suspending = 6,
    Suspended = 7,
    Failed = 8,
    Cancelling = 9,
    Cancelled = 10,
};

// The names of stored and received JSON. Any other name is Unknown, whose name is empty.
ConnectionType connection_type_from_name(std::string_view name);
std::string_view connection_type_name(ConnectionType type);
