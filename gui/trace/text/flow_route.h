// The three ways that a program's connection can take, and their words in flow lines.
#pragma once

#include <string_view>

namespace trace {

enum class flow_route { tun, proxy, outside };

inline constexpr flow_route kFlowRoutes[] = {flow_route::tun, flow_route::proxy, flow_route::outside};

constexpr std::string_view route_name(flow_route route) {
    constexpr std::string_view kNames[] = {"tun", "proxy", "outside"};
    return kNames[static_cast<int>(route)];
}

constexpr std::string_view route_phrase(flow_route route) {
    constexpr std::string_view kPhrases[] = {"through the tunnel", "through the system proxy", "outside the VPN"};
    return kPhrases[static_cast<int>(route)];
}

}  // namespace trace
