// Where the engines listen on this computer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "helper/service/library/config_contents.h"

namespace lumrel {

inline constexpr const char* kLoopback = "127.0.0.1";

// One engine runs at a time, so their ports may overlap.
inline constexpr uint16_t kDrovelControlPort = 16004;
inline constexpr uint16_t kDrovelProxyPort = 16005;
inline constexpr uint16_t kDrovelAdditionalPort = 16006;
inline constexpr uint16_t kDrovelRedirectPort = 16007;
inline constexpr uint16_t kXraySocksPort = 16005;
inline constexpr uint16_t kXrayHttpPort = 16006;
inline constexpr uint16_t kXrayApiPort = 16008;
inline constexpr uint16_t kOpenVpnManagementPort = 16006;

struct proxy_ports {
    uint16_t socks;
    uint16_t http;
};

// The loopback address, then those on which the proxy is shared.
std::vector<std::string> listening_hosts(const config_contents& config);

// The answer to FETCH_LISTENING_ADDRESS.
std::string listeners_json(const config_contents& config, proxy_ports ports);

}  // namespace lumrel
