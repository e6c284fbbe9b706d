#include "helper/service/library/config_contents.h"

#include <algorithm>

#include "common/text.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

constexpr size_t kLongestHost = 255;
constexpr std::string_view kBlanks = " \t";

void append(std::vector<host_port>& list, host_port endpoint) {
    if (endpoint.host.size() > kLongestHost) endpoint.host.resize(kLongestHost);
    list.push_back(std::move(endpoint));
}

host_port first_of(const std::vector<host_port>& list) {
    return list.empty() ? host_port{} : list.front();
}

void remove_first(std::vector<host_port>& list, const host_port& endpoint) {
    const auto found = std::ranges::find(list, endpoint);
    if (found != list.end()) list.erase(found);
}

bool check_redirect_ports(std::string_view ports) {
    for (const char c : ports) {
        if (common::is_digit(c) || kBlanks.find(c) != std::string_view::npos) continue;
        lumrel_log(kOrdinary, "Redirect rule contains invalid character in string: '%c'", c);
        return false;
    }
    for (const std::string_view port : common::words(ports, kBlanks)) {
        if (common::parse_port(port)) continue;
        lumrel_log(kOrdinary, "Redirect rule contains invalid value '%s'", std::string(port).c_str());
        return false;
    }
    return true;
}

}  // namespace

void config_add_accept(config_contents& config, host_port endpoint) {
    append(config.accepts, std::move(endpoint));
}

void config_add_remote(config_contents& config, host_port endpoint) {
    append(config.remotes, std::move(endpoint));
}

void config_add_skip(config_contents& config, host_port endpoint) {
    append(config.skips, std::move(endpoint));
}

void config_add_bypass_dns(config_contents& config, std::string_view address) {
    config.bypass_dns.emplace_back(address.substr(0, kLongestHost));
}

host_port config_first_accept(const config_contents& config) {
    return first_of(config.accepts);
}

host_port config_first_remote(const config_contents& config) {
    return first_of(config.remotes);
}

uint16_t config_first_accept_port(const config_contents& config) {
    return config_first_accept(config).port;
}

void config_remove_accept(config_contents& config, const host_port& endpoint) {
    remove_first(config.accepts, endpoint);
}

void config_remove_remote(config_contents& config, const host_port& endpoint) {
    remove_first(config.remotes, endpoint);
}

void config_add_proxy(config_contents& config, proxy_entry proxy) {
    config.proxies.push_back(std::move(proxy));
}

const proxy_entry* config_first_proxy(const config_contents& config) {
    return config.proxies.empty() ? nullptr : &config.proxies.front();
}

void config_add_acl_entry(config_contents& config, acl_kind kind, std::string_view text) {
    config.acl.push_back({kind, std::string(text)});
}

void config_prepend_acl_entry(config_contents& config, acl_kind kind, std::string_view text) {
    config.acl.push_front({kind, std::string(text)});
}

void config_add_forced_white_entry(config_contents& config, acl_kind kind, std::string_view text) {
    config.forced_white.push_back({kind, std::string(text)});
}

void config_add_hosts_file_entry(config_contents& config, acl_kind kind, std::string_view text) {
    config.hosts_file.push_back({kind, std::string(text)});
}

bool config_add_alt_dest(config_contents& config, std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    config.alt_dests.push_back({std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))});
    return true;
}

bool config_add_redirect_rule(config_contents& config, std::string_view text) {
    const std::string_view name = text.substr(0, text.find_first_of(kBlanks));
    const std::string_view ports = common::trim(text.substr(name.size()), kBlanks);
    if (ports.empty()) {
        lumrel_log(kOrdinary, "No ports to be redirected");
        return false;
    }
    if (!check_redirect_ports(ports)) return false;

    const auto rule = std::ranges::find(config.redirect_rules, name, &redirect_rule::name);
    if (rule == config.redirect_rules.end()) {
        config.redirect_rules.push_back({std::string(name), std::string(ports)});
    } else {
        rule->ports.append(" ").append(ports);
    }
    return true;
}

bool config_add_bypass_rule(config_contents& config, std::string_view text) {
    const std::optional<BypassRule> rule = bypass_rule_parse_line(text);
    if (!rule) return false;
    config.bypass_rules.push_back(*rule);
    lumrel_log(kOrdinary, "VPN bypass rule: %s %s", bypass_rule_type_name(rule->type), rule->value.c_str());
    return true;
}

void config_free_lists(config_contents& config) {
    // A started OpenVPN keeps its management endpoint in this list.
    if (!config.flags.has(config_flag::openvpn_started)) config.accepts.clear();
    config.dns_servers.clear();
    config.remotes.clear();
    config.skips.clear();
    config.bypass_dns.clear();
    config.forced_white.clear();
    config.hosts_file.clear();
    config.acl.clear();
    config.alt_dests.clear();
    config.bypass_rules.clear();
    config.secrets.clear();
    config.dns_domain.clear();
    config.name.clear();
    config.flags.clear(config_flag::router, config_flag::cancel_requested, config_flag::redirect_gateway,
                       config_flag::domain_from_file);
}

}  // namespace lumrel
