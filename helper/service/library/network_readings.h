// Facts about the computer's network, for decisions and for the log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/win32.h"

namespace lumrel {

struct adapter_identity {
    std::string name;  // the friendly name
    DWORD index;       // for IPv4, or for IPv6 when it has none
};

// The adapter that holds the address, which may carry a "%scope".
std::optional<adapter_identity> adapter_for_address(std::string_view address);
std::optional<std::string> adapter_name_for_address(std::string_view address);

struct forwarding_state {
    bool forwarding;
    bool weak_host_send;
};

std::optional<forwarding_state> interface_forwarding_state(DWORD interface_index, int family);

bool has_ipv6_default_route();

// Whether the best route has a gateway and leaves through the interface; nothing without an address or a route.
std::optional<bool> address_routes_via_interface(std::string_view address, DWORD interface_index);

std::string interface_type_name(DWORD type);

void log_network_summary();

}  // namespace lumrel
