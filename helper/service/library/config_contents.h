// What a connection file says: the part of a configuration that is plain data, and the entries of its lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/bypass/rule.h"

namespace lumrel {

enum class config_flag : uint32_t {
    running = 0x1,
    dns_applied = 0x2,
    reading_log = 0x4,
    router = 0x8,
    cancel_requested = 0x10,
    redirect_gateway = 0x40,
    domain_from_file = 0x80,
    mtu_given = 0x200,
    openvpn_started = 0x400,
    debug = 0x800,
    omit_system_proxy = 0x1000,
    block_dns_override = 0x2000,
    allow_external = 0x4000,
    no_ipv4 = 0x8000,
    no_ipv6 = 0x10000,
    ignore_hosts_file = 0x20000,
    show_routing_decisions = 0x40000,
    local_dns_only = 0x80000,
    tun_mode = 0x100000,
    disable_ipv6 = 0x200000,
    no_ipv6_remote = 0x400000,
    trace_connections = 0x800000,
    system_certificates = 0x1000000,
};

// Atomic, because a cancel comes from another thread than the one that holds the library.
class config_flags {
public:
    bool has(config_flag flag) const { return (bits_ & static_cast<uint32_t>(flag)) != 0; }
    void set(config_flag flag) { bits_ |= static_cast<uint32_t>(flag); }

    template <typename... Flags>
    void clear(Flags... flags) {
        bits_ &= ~(static_cast<uint32_t>(flags) | ...);
    }

private:
    std::atomic<uint32_t> bits_ = 0;
};

struct host_port {
    std::string host;
    uint16_t port = 0;

    bool operator==(const host_port&) const = default;
};

enum class acl_kind { blist, wlist, rlist, dlist };

struct acl_entry {
    acl_kind kind;
    std::string text;
};

struct alt_dest {
    std::string first;
    std::string second;
};

struct redirect_rule {
    std::string name;
    std::string ports;  // numbers separated by blanks
};

enum class proxy_kind { http = 1, socks = 2, both = 3, pac = 4 };

struct proxy_entry {
    proxy_kind kind = proxy_kind::http;
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
    std::string auth_method;
    std::string pac_url;
};

struct config_contents {
    std::string name;
    std::string dns_domain;
    config_flags flags;
    uint32_t mtu = 0;
    std::string mtu_interface;
    std::string ipv4;
    std::string ipv6;
    std::string sendthrough_ipv4;  // the uplink's addresses, through which the engine sends
    std::string sendthrough_ipv6;

    std::vector<std::string> dns_servers;
    std::vector<host_port> accepts;  // local listeners
    std::vector<host_port> skips;
    std::vector<std::string> bypass_dns;
    std::vector<host_port> remotes;
    std::vector<proxy_entry> proxies;
    std::vector<std::string> secrets;
    std::vector<redirect_rule> redirect_rules;
    std::deque<acl_entry> acl;
    std::vector<acl_entry> forced_white;
    std::vector<acl_entry> hosts_file;
    std::vector<alt_dest> alt_dests;
    std::vector<BypassRule> bypass_rules;
};

// These four cut the host to 255 characters.
void config_add_accept(config_contents& config, host_port endpoint);
void config_add_remote(config_contents& config, host_port endpoint);
void config_add_skip(config_contents& config, host_port endpoint);
void config_add_bypass_dns(config_contents& config, std::string_view address);

// Empty, and 0, when the list is empty.
host_port config_first_accept(const config_contents& config);
host_port config_first_remote(const config_contents& config);
uint16_t config_first_accept_port(const config_contents& config);

void config_remove_accept(config_contents& config, const host_port& endpoint);
void config_remove_remote(config_contents& config, const host_port& endpoint);

void config_add_proxy(config_contents& config, proxy_entry proxy);
const proxy_entry* config_first_proxy(const config_contents& config);

void config_add_acl_entry(config_contents& config, acl_kind kind, std::string_view text);
void config_prepend_acl_entry(config_contents& config, acl_kind kind, std::string_view text);
void config_add_forced_white_entry(config_contents& config, acl_kind kind, std::string_view text);
void config_add_hosts_file_entry(config_contents& config, acl_kind kind, std::string_view text);

// "FIRST:SECOND", split at the first colon.
bool config_add_alt_dest(config_contents& config, std::string_view text);

// "NAME PORT...". Rules of one name are merged. A refusal is logged.
bool config_add_redirect_rule(config_contents& config, std::string_view text);

// "TYPE VALUE", the value of a bypass directive.
bool config_add_bypass_rule(config_contents& config, std::string_view text);

// Forgets the name and what the file listed. Proxies and redirect rules stay until the instance is reset.
void config_free_lists(config_contents& config);

}  // namespace lumrel
