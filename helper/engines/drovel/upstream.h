// A server through which drovel carries traffic: as a connection file names it, and as drovel's URI.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "helper/engines/file/connection_file.h"

namespace lumrel {

inline constexpr std::string_view kSirrowScheme = "https";
inline constexpr std::string_view kShadowsocksScheme = "shadowsocks";

struct upstream {
    std::string table;  // the remotes table that it belongs to; empty for one of the connection's own servers
    std::string scheme;
    std::string user;  // for Shadowsocks, the cipher
    std::string password;
    host_port server;
    std::map<std::string, std::string> options;  // drovel's, with plain values; none names a file
    std::string certificate_secret;              // the secret that holds the certificates to trust, if any
};

// "HOST:PORT [OPTION=VALUE ...]". These two give up on what they cannot read.
upstream parse_server_line(const config_contents& config, std::string_view scheme, std::string_view text);
upstream parse_alt_dest(const config_contents& config, const alt_dest& entry);

// Adds the options that follow from the configuration: the TLS name, the certificates, the address families.
void complete_options(upstream& remote, const config_contents& config, const secret_reader& read_secret);

// Gives up when the credentials cannot be written.
std::string upstream_uri(const upstream& remote);

}  // namespace lumrel
