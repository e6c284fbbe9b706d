// The DNS side of SET_DNS and REVERT_DNS: the adapters' servers, with "OldDNS" as the way back, and split DNS.
#pragma once

#include <span>
#include <string>

#include "helper/service/library/config.h"

namespace lumrel {

// Both always succeed, and log what they could not do: the connection works with the system's own DNS too.
bool set_dns_servers(const lumrel_config& config, std::span<const std::string> servers);
bool revert_dns();

}  // namespace lumrel
