// Starts and stops a configuration on a router. A step that fails throws engine_error.
#pragma once

#include "helper/service/library/config.h"
#include "helper/service/library/router/capabilities.h"

namespace lumrel {

// Into a fresh working folder, with its secrets and the script that undoes everything.
void upload_configuration(router_shell& shell, const lumrel_config& config, const router_capabilities& router);

// Connects OpenVPN and sends the router's own clients through it. `instance` gets the tunnel's interface.
void start_router_openvpn(router_shell& shell, const std::string& address, lumrel_config& config,
                          const router_capabilities& router, lumrel_config& instance);

void configure_router_dns(router_shell& shell, const lumrel_config& config, const router_capabilities& router);

// `tunnel_interface` may be empty.
void stop_own_vpn(router_shell& shell, const std::string& tunnel_interface);

// By the means of the common router firmwares.
void stop_user_configured_vpn(router_shell& shell);

}  // namespace lumrel
