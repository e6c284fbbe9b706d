#include <algorithm>

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/masking.h"
#include "proxy/config/service_block.h"

namespace drovel {
namespace {

struct Directive {
    drovel::service& service;
    std::string_view value;
    int line;
    const DataTables& tables;
};

enum class Outcome {
    accepted,
    invalid,  // the general refusal is still to be logged
    refused,  // its own refusal is logged
};

template <typename Field, typename Value>
Outcome store(Field& field, std::optional<Value> value) {
    if (!value) return Outcome::invalid;
    field = std::move(*value);
    return Outcome::accepted;
}

template <OptionalText service::*Field>
Outcome set_text(const Directive& directive) {
    directive.service.*Field = directive.value;
    return Outcome::accepted;
}

template <bool service::*Field>
Outcome set_flag(const Directive& directive) {
    directive.service.*Field = directive.value == "yes";
    return directive.value == "yes" || directive.value == "no" ? Outcome::accepted : Outcome::invalid;
}

template <uint32_t service::*Field, uint32_t Most>
Outcome set_number(const Directive& directive) {
    const auto number = common::parse_integer<uint32_t>(directive.value);
    return number > Most ? Outcome::invalid : store(directive.service.*Field, number);
}

template <std::optional<IpAddress> service::*Field, bool IsV6>
Outcome set_bind(const Directive& directive) {
    const auto address = IpAddress::parse(directive.value);
    return address && address->is_v6 != IsV6 ? Outcome::invalid : store(directive.service.*Field, address);
}

Outcome set_local_host(const Directive& directive) {
    return store(directive.service.local_host, resolve_endpoint(directive.value));
}

Outcome set_in_type(const Directive& directive) {
    using enum ServiceType;
    for (const auto& [name, type] : {std::pair{"redirect", redirect},
                                     {"http", http},
                                     {"https", https},
                                     {"socks", socks},
                                     {"probe", probe},
                                     {"dns", dns}}) {
        if (directive.value != name) continue;
        directive.service.in_type = type;
        return Outcome::accepted;
    }
    log_error(nullptr, "invalid 'in' type on line %d", directive.line);
    return Outcome::refused;
}

Outcome add_compound_remote(const Directive& directive) {
    auto remote = parse_compound_remote(directive.value, directive.tables);
    if (!remote) return Outcome::invalid;
    add_remote(directive.service, std::move(remote));
    return Outcome::accepted;
}

Outcome add_dns_host(const Directive& directive) {
    auto host = parse_dns_host(directive.value);
    if (!host) return Outcome::invalid;
    directive.service.dns_hosts.push_back(std::move(*host));
    return Outcome::accepted;
}

bool redirect_port_add_port(redirect_port& rule, std::string_view text, int line) {
    if (!is_all_digits(text)) return log_failure("expected numeric port(s) value on line %d", line);
    const auto port = common::parse_port(text);
    if (!port) return log_failure("invalid port value '%lld' on line %d", leading_number(text).value_or(0), line);
    rule.ports.push_back(*port);
    return true;
}

Outcome add_redirection(const Directive& directive) {
    const Cut parts = cut(directive.value, ' ');
    const auto range = address_range_parse(common::trim(parts.before));
    if (!range) {
        log_error(nullptr, "failed to create redirect rule");
        return Outcome::refused;
    }
    redirect_port rule{*range};
    for (const std::string_view port : common::words(parts.after, " ")) {
        if (!redirect_port_add_port(rule, port, directive.line)) return Outcome::refused;
    }
    add_redirect_rule(directive.service, rule);
    return Outcome::accepted;
}

Outcome add_skip(const Directive& directive) {
    const auto range = address_range_parse(directive.value);
    if (!range) {
        log_error(nullptr, "failed to create skip host rule");
        return Outcome::refused;
    }
    add_skip_rule(directive.service, *range);
    return Outcome::accepted;
}

Outcome add_acl(const Directive& directive) {
    const data_table* table = directive.tables.find(directive.value, TableKind::acl);
    if (!table) {
        log_error(nullptr, "referenced table '%.*s' on line %d not found", SPAN(directive.value), directive.line);
        return Outcome::refused;
    }
    attach_acl_table(directive.service, *table);
    return Outcome::accepted;
}

struct ServiceKey {
    std::string_view name;
    Outcome (*apply)(const Directive&);
};

constexpr ServiceKey kServiceKeys[] = {
    {"local_host", set_local_host},
    {"compound_remote_host", add_compound_remote},
    {"outbound_bind4", set_bind<&service::outbound_bind4, false>},
    {"outbound_bind6", set_bind<&service::outbound_bind6, true>},
    {"max_incoming_connections_per_interval", set_number<&service::max_incoming_connections_per_interval, 255>},
    {"dns_cache_ttl", set_number<&service::dns_cache_ttl, 86400>},
    {"in", set_in_type},
    {"redir", add_redirection},
    {"skip", add_skip},
    {"acl", add_acl},
    {"blackhole", set_flag<&service::blackhole>},
    {"localdnsonly", set_flag<&service::localdnsonly>},
    {"ignorelocaldns", set_flag<&service::ignorelocaldns>},
    {"drop_local_name_service_discovery", set_flag<&service::drop_local_name_service_discovery>},
    {"dns_host", add_dns_host},
    {"https_cert_chain", set_text<&service::https_cert_chain>},
    {"https_private_key", set_text<&service::https_private_key>},
    {"https_ciphers", set_text<&service::https_ciphers>},
    {"https_username", set_text<&service::https_username>},
    {"https_password", set_text<&service::https_password>},
    {"https_hostname", set_text<&service::https_hostname>},
};

void log_accepted(const KeyValue& pair) {
    if (pair.key == "acl") return;
    const std::string shown = pair.key == "https_password" ? std::string(kMask) : mask_user_information(pair.value);
    log_verbose(nullptr, "found %.*s => '%s'", SPAN(pair.key), shown.c_str());
}

}  // namespace

bool apply_service_key(service& service, const KeyValue& pair, int line_number, const DataTables& tables) {
    const ServiceKey* key = std::ranges::find(kServiceKeys, pair.key, &ServiceKey::name);
    if (key == std::end(kServiceKeys)) {
        log_verbose(nullptr, "ignoring unknown directive on line %d", line_number);
        return true;
    }
    const Outcome outcome =
        pair.value.empty() ? Outcome::invalid : key->apply({service, pair.value, line_number, tables});
    if (outcome == Outcome::invalid) log_error(nullptr, "invalid %.*s value on line %d", SPAN(pair.key), line_number);
    if (outcome == Outcome::accepted) log_accepted(pair);
    return outcome == Outcome::accepted;
}

}  // namespace drovel
