#include "proxy/config/service.h"

#include <algorithm>

#include "proxy/base/log.h"

namespace drovel {

void add_remote(service& service, std::unique_ptr<compound_remote> remote) {
    for (const auto& older : service.remotes) {
        if (remote->protocol != Protocol::direct && older->protocol != Protocol::direct &&
            older->endpoint.text == remote->endpoint.text && older->endpoint.port == remote->endpoint.port) {
            return;
        }
        share_tls_context(remote->options.tls, older->options.tls);
    }
    service.remotes.insert(service.remotes.begin(), std::move(remote));
}

void add_redirect_rule(service& service, const redirect_port& rule) {
    const auto existing = std::ranges::find_if(service.redirect_rules, [&](const redirect_port& older) {
        return address_range_equal(older.range, rule.range);
    });
    if (existing == service.redirect_rules.end()) return service.redirect_rules.push_back(rule);
    for (const uint16_t port : rule.ports) {
        if (std::ranges::count(existing->ports, port) == 0) existing->ports.push_back(port);
    }
}

void add_skip_rule(service& service, const address_range& range) {
    const auto is_equal = [&](const address_range& older) { return address_range_equal(older, range); };
    if (std::ranges::none_of(service.skip_rules, is_equal)) service.skip_rules.push_back(range);
}

void attach_acl_table(service& service, const data_table& table) {
    if (std::ranges::count(service.acl_tables, &table) != 0) {
        return log_verbose(nullptr, "duplicate reference to acl table %s", table.name.c_str());
    }
    service.acl_tables.push_back(&table);
    log_verbose(nullptr, "added acl table %s", table.name.c_str());
}

bool has_vpn_remote(const service& service) {
    return !RemoteChoice(service.remotes, 0).empty();
}

RemoteChoice next_service_remote(service& service) {
    return {service.remotes, service.current_remote++};
}

std::optional<IpAddress> outbound_bind_for(const service& service, const IpAddress& destination) {
    if (destination.is_loopback()) return std::nullopt;
    return destination.is_v6 ? service.outbound_bind6 : service.outbound_bind4;
}

acl_match apply_acl_hit(service& service, const AclHit& hit) {
    if (!hit.entry || hit.entry->kind == AccessKind::vpn) return {hit, next_service_remote(service)};
    if (hit.entry->kind == AccessKind::redirect && hit.entry->redirection_target) {
        return {hit, RemoteChoice(*hit.entry->redirection_target, 0)};
    }
    return {hit, {}};
}

acl_match match_service_acl(service& service, std::string_view name, const AddressList& addresses,
                            Transport transport) {
    return apply_acl_hit(service, acl_lookup(service.acl_tables, name, addresses, transport));
}

}  // namespace drovel
