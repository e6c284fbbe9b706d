// Split DNS: rules in Windows' Name Resolution Policy Table that send chosen names to chosen servers.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "helper/service/library/config_contents.h"

namespace lumrel {

struct split_dns_rule {
    std::vector<std::string> names;  // "a.b" is that name, ".a.b" the names below it, "." every name
    std::vector<std::string> servers;
};

// The rules' keys carry their owner's name, so neither touches the other's rules or another program's.
enum class split_dns_owner { dns_servers, tun_mode };

// For the configuration's DNS-only bypass rules.
std::vector<split_dns_rule> dns_only_rules(const config_contents& config,
                                           const std::vector<std::string>& local_servers);

// Replaces the owner's rules. A failure is logged.
bool set_split_dns(split_dns_owner owner, std::span<const split_dns_rule> rules);

// Whether there were any.
bool remove_split_dns(split_dns_owner owner);

}  // namespace lumrel
