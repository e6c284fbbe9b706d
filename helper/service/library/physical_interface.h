// Finds the interface through which traffic would leave if there were no tunnel.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/ip_address.h"
#include "common/win32.h"

namespace lumrel {

// One adapter, as far as one address family goes.
struct adapter_facts {
    DWORD index = 0;
    DWORD type = 0;
    DWORD metric = 0;
    bool up = false;
    bool has_gateway = false;
    bool has_hardware_address = false;
    std::optional<bool> hardware_interface;  // nothing when the interface's row cannot be read
    std::string description;
    std::string friendly_name;
    std::vector<common::IpAddress> addresses;
};

// The index of the physical adapter with a gateway and the lowest metric; 0 when there is none.
DWORD choose_physical_interface(std::span<const adapter_facts> adapters);
DWORD physical_default_interface(int family);

}  // namespace lumrel
