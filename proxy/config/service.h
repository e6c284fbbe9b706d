// A service: one local entry point, with the rules and upstreams for what comes in there.
#pragma once

#include "proxy/config/data_table.h"
#include "proxy/config/dns_host.h"
#include "proxy/inbound/auth_failures.h"

namespace drovel {

enum class ServiceType { none, redirect, http, https, socks, probe, dns };

// The TCP ports of a range of destinations that the redirector brings to a service.
struct redirect_port {
    address_range range;
    std::vector<uint16_t> ports;
};

struct service {
    std::string name;
    ServiceType in_type = ServiceType::none;
    std::optional<endpoint> local_host;
    Remotes remotes;  // the last line's first
    std::vector<dns_host> dns_hosts;
    std::vector<const data_table*> acl_tables;
    std::vector<redirect_port> redirect_rules;
    std::vector<address_range> skip_rules;

    OptionalText https_cert_chain;
    OptionalText https_private_key;
    OptionalText https_hostname;
    OptionalText https_ciphers;
    OptionalText https_username;
    OptionalText https_password;
    OptionalText authorization;  // "username:password"
    std::shared_ptr<TlsContext> tls_server_context;

    bool drop_local_name_service_discovery = false;
    bool blackhole = false;
    bool localdnsonly = false;
    bool ignorelocaldns = false;
    std::optional<IpAddress> outbound_bind4;
    std::optional<IpAddress> outbound_bind6;
    uint32_t max_incoming_connections_per_interval = 0;  // 0: no limit
    uint32_t dns_cache_ttl = 300;

    // What changes while drovel runs.
    size_t current_remote = 0;
    size_t current_dns_host = 0;
    AuthFailures auth_failures;

    bool has_acl() const { return !acl_tables.empty(); }
};

void add_remote(service& service, std::unique_ptr<compound_remote> remote);
void add_redirect_rule(service& service, const redirect_port& rule);
void add_skip_rule(service& service, const address_range& range);
void attach_acl_table(service& service, const data_table& table);

bool has_vpn_remote(const service& service);

// Each call starts one remote further round.
RemoteChoice next_service_remote(service& service);

// The source address for sockets to `destination`, if one is set. Loopback cannot be reached from it.
std::optional<IpAddress> outbound_bind_for(const service& service, const IpAddress& destination);

struct acl_match : AclHit {
    RemoteChoice remotes;  // empty: directly, or dropped
};

// Where the entry, or the lack of one, sends the traffic.
acl_match apply_acl_hit(service& service, const AclHit& hit);

acl_match match_service_acl(service& service, std::string_view name, const AddressList& addresses, Transport transport);

}  // namespace drovel
