#include "proxy/dns/name_servers.h"

#include <event2/dns.h>

#include <algorithm>

#include "common/text.h"
#include "proxy/base/event_loop.h"
#include "proxy/base/log.h"
#include "proxy/net/socket.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

constexpr const char* kFallbackServers = "9.9.9.9,149.112.112.112,1.1.1.1";
constexpr size_t kMostDefaultHosts = 3;
constexpr std::chrono::seconds kRescanInterval{1};

void free_base(evdns_base* base) {
    evdns_base_free(base, /*fail_requests=*/1);
}

common::Pointer<evdns_base, free_base> dns_base;
std::string server_list;
std::vector<dns_host> default_hosts;
size_t default_index = 0;
std::optional<Clock::time_point> last_scan;

void add_default_dns_hosts(std::string list) {
    if (list.empty()) list = kFallbackServers;
    if (list == server_list) return;
    server_list = std::move(list);
    default_hosts.clear();
    auto items = common::split(server_list, ',');
    items.resize(std::min(items.size(), kMostDefaultHosts));
    for (const std::string_view item : items) {
        if (auto host = parse_dns_host("dns:yes:" + std::string(item) + ":53"))
            default_hosts.push_back(std::move(*host));
    }
}

// A socket that is bound to the uplink reaches neither loopback nor the virtual resolver of a TUN adapter.
bool is_local_only_dns_address(const IpAddress& address) {
    static const address_range virtual_range = *address_range_parse("198.18.0.0/15");
    return (dns_binding.dns_bind4 || dns_binding.dns_bind6) &&
           (address.is_loopback() || address_range_contains(virtual_range, address));
}

std::vector<std::string> usable_servers() {
    std::vector<std::string> usable;
    for (int index = 0; index < evdns_base_count_nameservers(dns_base.get()); ++index) {
        NativeAddress native;
        evdns_base_get_nameserver_addr(dns_base.get(), index, native.get(), native.size);
        const auto server = from_native(native.get());
        if (!server || server->ip.is_unspecified()) continue;
        if (is_local_only_dns_address(server->ip)) {
            log_verbose(nullptr, "Skipping nameserver %s: not reachable with outbound bind configured",
                        server->ip.text().c_str());
        } else {
            usable.push_back(server->ip.text());
        }
    }
    return usable;
}

void scan_system_dns_servers() {
    last_scan = Clock::now();
    const bool found = configure_system_name_servers(dns_base.get());
    if (!found)
        log_warn(nullptr, "DNS settings scan found no DNS configuration using %s as fallback", kFallbackServers);
    add_default_dns_hosts(found ? common::join(usable_servers(), ",") : "");
    evdns_base_clear_nameservers_and_suspend(dns_base.get());
    evdns_base_clear_host_addresses(dns_base.get());
}

std::optional<dns_host> system_dns_host() {
    scan_system_dns_servers();
    if (default_hosts.empty()) {
        log_error(nullptr, "system has no DNS servers registered");
        return std::nullopt;
    }
    default_index = (default_index + 1) % default_hosts.size();
    return default_hosts[default_index];
}

// The turn moves one step, wherever the host was found.
template <typename Test>
std::optional<dns_host> next_host_that(service& service, Test suits) {
    const auto& hosts = service.dns_hosts;
    for (size_t step = 0; step < hosts.size(); ++step) {
        const dns_host& host = hosts[(service.current_dns_host + step) % hosts.size()];
        if (!suits(host)) continue;
        ++service.current_dns_host;
        return host.type == DnsHostType::system ? system_dns_host() : host;
    }
    return std::nullopt;
}

}  // namespace

bool make_dns_base() {
    dns_base.reset(evdns_base_new(event_loop(), 0));
    return dns_base || log_failure("Couldn't create dns base");
}

void free_dns_base() {
    dns_base.reset();
}

const std::string& system_name_servers() {
    if (!last_scan || Clock::now() - *last_scan >= kRescanInterval) scan_system_dns_servers();
    return server_list;
}

std::optional<dns_host> next_dns_host(service& service) {
    return next_host_that(service, [](const dns_host&) { return true; });
}

std::optional<dns_host> next_dns_host_preferring(service& service, bool direct) {
    return next_host_that(service, [&](const dns_host& host) { return host.out_direct_preferred == direct; });
}

std::optional<dns_host> next_plain_dns_host(service& service, bool direct) {
    return next_host_that(service, [&](const dns_host& host) {
        return host.type != DnsHostType::doh && host.out_direct_preferred == direct;
    });
}

std::optional<dns_host> next_doh_host(service& service, bool direct) {
    return next_host_that(service, [&](const dns_host& host) {
        return host.type == DnsHostType::doh && host.out_direct_preferred == direct;
    });
}

bool dns_host_is_direct(service& service, const dns_host& host) {
    const std::string address = host.endpoint.addresses.front().ip.text();
    const AclHit hit = acl_lookup(service.acl_tables, address, {}, Transport::any);
    return hit.entry ? hit.entry->kind == AccessKind::bypass : !has_vpn_remote(service);
}

bool dns_host_is_ourselves(const service& service, const dns_host& host) {
    const SocketAddress& address = host.endpoint.addresses.front();
    const auto reaches = [&](const SocketAddress& own) {
        return own == address || (own.ip.is_unspecified() && address.ip.is_loopback() && own.port == address.port);
    };
    if (std::ranges::none_of(service.local_host->addresses, reaches)) return false;
    log_error(nullptr, "MISCONFIGURATION: cannot relay direct DNS lookup to ourselves (%s)", address.text().c_str());
    return true;
}

}  // namespace drovel
