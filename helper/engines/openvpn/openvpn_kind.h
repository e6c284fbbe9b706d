// The OpenVPN kind: OpenVPN, started through tunshim and steered through its management interface.
#pragma once

#include "helper/service/library/config.h"

namespace lumrel {

config_ops openvpn_ops();

// Whether the OpenVPN whose management interface is on that local port has that process id.
bool openvpn_management_pid_matches(uint16_t port, DWORD pid);

}  // namespace lumrel
