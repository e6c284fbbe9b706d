// One upstream, written as <scheme>://[<user>:<password>@]<host>:<port>[/?<options>].
#pragma once

#include <memory>
#include <span>

#include "proxy/config/endpoint.h"
#include "proxy/tls/context.h"
#include "proxy/upstream/shadowsocks.h"

namespace drovel {

enum class Protocol { direct, http, https, shadowsocks, socks5 };

const char* out_type_name(Protocol protocol);

// How the connection pool connects to a remote, or without one to a host.
struct pool_options {
    TlsSettings tls;
    uint32_t cp_connection_failure_ttl = 300;  // seconds that a failed address is skipped; 0: never
    uint8_t cp_host_size = 3;                  // attempts that one request may start at once
    uint8_t cp_vpn_size = 3;
    uint8_t cp_host_timeout = 3;  // seconds that a connection may lie idle
    uint8_t cp_vpn_timeout = 15;
    uint8_t cp_tls_split_size = 0;
    bool ipv4_connectivity = true;
    bool ipv6_connectivity = true;
    bool cp_strict_tls = true;
    bool cp_tls_padding = false;

    bool may_use(const IpAddress& address) const { return address.is_v6 ? ipv6_connectivity : ipv4_connectivity; }
};

struct Credentials {
    std::string username;
    std::string password;
};

struct compound_remote {
    Protocol protocol = Protocol::direct;
    drovel::endpoint endpoint;
    std::optional<Credentials> credentials;
    ShadowsocksKey shadowsocks;
    pool_options options;

    // The last challenge of an HTTP upstream, which later sessions answer from the start.
    std::optional<std::string> auth_challenge;
    uint16_t digest_nonce_count = 0;

    bool speaks_http() const { return protocol == Protocol::http || protocol == Protocol::https; }
};

// Logs why it fails. `tables` holds the blobs that the options may name.
std::unique_ptr<compound_remote> parse_compound_remote(std::string_view text, const DataTables& tables);

using Remotes = std::vector<std::unique_ptr<compound_remote>>;

bool have_same_protocol(const Remotes& remotes);

// The remotes that may carry a connection, going round from `first`. Empty means "directly".
class RemoteChoice {
public:
    RemoteChoice() = default;
    RemoteChoice(const Remotes& remotes, size_t first);

    bool empty() const { return remotes_.empty(); }
    size_t size() const { return remotes_.size(); }
    compound_remote& operator[](size_t index) const { return *remotes_[(first_ + index) % size()]; }

private:
    std::span<const std::unique_ptr<compound_remote>> remotes_;
    size_t first_ = 0;
};

}  // namespace drovel
