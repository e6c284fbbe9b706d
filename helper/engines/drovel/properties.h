// Reads the properties of a Sirrow or Shadowsocks connection, and the HOSTS file that goes with them.
#pragma once

#include <string_view>
#include <vector>

#include "helper/engines/drovel/upstream.h"
#include "helper/engines/file_names.h"

namespace lumrel {

// Where the two kinds differ.
struct drovel_protocol {
    std::string_view scheme;
    std::string_view server_key;
    std::string_view file_name;
    std::string_view service;
    std::string_view additional_service;  // empty when it has none
};

inline constexpr drovel_protocol kSirrow = {kSirrowScheme, "connect", kSirrowFile, "proxy", "proxy_additional"};
inline constexpr drovel_protocol kShadowsocks = {kShadowsocksScheme, "remote", kShadowsocksFile, "shadowsocks", ""};

// Fills the configuration's lists and returns its servers, those of the remotes tables last. May give up.
std::vector<upstream> read_drovel_properties(config_contents& config, const drovel_protocol& protocol,
                                             property_lines lines);

// Has the names of a HOSTS file reached directly, since only this computer knows their addresses.
void read_hosts_file(config_contents& config, std::string_view text);

}  // namespace lumrel
