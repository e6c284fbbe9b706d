// Which of the computer's adapters a kill switch watches: those through which traffic could leave past the tunnel.
// The kill switch takes their default routes away; the service looks for one on them while a kill switch that died
// still holds the network closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace common {

struct Adapter {
    std::string name;  // permanent, unlike the friendly name
    std::string friendly_name;
    std::string description;
    uint64_t luid = 0;
    uint32_t index = 0;
    bool up = false;
    bool loopback = false;
};

enum class AdapterRole { skipped, tunnel, watched };

// Adapter names are in the user's language, so `lower_case` lowers by its rules rather than ASCII's.
using LowerCase = std::function<std::string(const std::string&)>;

// An adapter that is down is skipped, and so are loopback and the TAP adapter. Tunnels are named so, or match the
// lower-cased `tunnel_pattern` unless it is empty.
AdapterRole adapter_role(const Adapter& adapter, std::string_view tunnel_pattern, const LowerCase& lower_case);

}  // namespace common
