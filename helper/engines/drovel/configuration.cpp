#include "helper/engines/drovel/configuration.h"

#include <algorithm>
#include <map>

#include "common/format.h"
#include "common/ip_range.h"
#include "common/text.h"
#include "helper/engines/file/values.h"
#include "helper/engines/listeners.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using std::string_view;

constexpr string_view kEntryLetters = "bwrd";  // in the order of acl_kind
constexpr string_view kForcedWhiteTable = "forced white list";
constexpr string_view kHostsTable = "hosts file";
constexpr string_view kAccessTable = "acl";

bool is_of_family(string_view range, bool is_v6) {
    return common::contains(range, ":") == is_v6;
}

// Only such an entry makes it worth telling the local resolver which names are visited.
bool needs_lookup(const acl_entry& entry) {
    return entry.kind != acl_kind::wlist &&
           common::IpRange::parse(string_view(entry.text).substr(0, entry.text.find('%')));
}

class configuration_writer {
public:
    configuration_writer(const config_contents& config, std::span<const upstream> upstreams)
        : config_(config), upstreams_(upstreams) {}

    std::string write(const drovel_protocol& protocol) {
        remotes_tables();
        std::vector<acl_entry> forced_white = {{acl_kind::wlist, std::string(ipc::kTunnelTestAddress)}};
        forced_white.insert(forced_white.end(), config_.forced_white.begin(), config_.forced_white.end());
        access_table(kForcedWhiteTable, forced_white);
        access_table(kHostsTable, config_.hosts_file);
        access_table(kAccessTable, config_.acl);

        if (!config_.flags.has(config_flag::tun_mode)) {
            redirect_service("forward4", config_.ipv4, false);
            redirect_service("forward6", config_.ipv6, true);
        }
        proxy_service(protocol.service, listening_hosts(config_), kDrovelProxyPort);
        if (!protocol.additional_service.empty()) {
            proxy_service(protocol.additional_service, {kLoopback}, kDrovelAdditionalPort);
        }
        return std::move(text_);
    }

private:
    void open_block(string_view kind, string_view name) { text_.append(kind).append(" ").append(name).append(" {\n"); }
    void line(string_view text) { text_.append("\t").append(text).append("\n"); }
    void setting(string_view key, string_view value) { line(std::string(key).append(" = ").append(value)); }
    void close_block() { text_ += "}\n"; }

    void remotes_tables() {
        std::map<std::string, std::vector<std::string>> tables;
        for (const upstream& remote : upstreams_) {
            if (!remote.table.empty()) tables[remote.table].push_back(upstream_uri(remote));
        }
        for (const auto& [name, uris] : tables) {
            open_block("remotes_table", name);
            for (const std::string& uri : uris) line(uri);
            close_block();
        }
    }

    // An entry begins with its letter, so no pattern can close the block.
    template <typename Entries>
    void access_table(string_view name, const Entries& entries) {
        if (entries.empty()) return;
        open_block("acl_table", name);
        for (const acl_entry& entry : entries)
            line(kEntryLetters[static_cast<size_t>(entry.kind)] + (":" + entry.text));
        close_block();
        access_tables_.push_back(name);
    }

    void proxy_service(string_view name, const std::vector<std::string>& hosts, uint16_t port) {
        open_block("service", name);
        const std::string addresses = hosts.size() > 1 ? ";" + common::join(hosts, ";") : "";
        setting("local_host", host_port_text(hosts.front(), port) + addresses);
        setting("in", "probe");
        outbound_settings();
        for (const string_view table : access_tables_) setting("acl", table);
        close_block();
    }

    void redirect_service(string_view name, const std::string& address, bool is_v6) {
        std::vector<redirect_rule> rules = config_.redirect_rules;
        std::erase_if(rules,
                      [is_v6](const auto& rule) { return rule.name != "any" && !is_of_family(rule.name, is_v6); });
        if (address.empty() || rules.empty()) return;

        open_block("service", name);
        setting("local_host", host_port_text(address, kDrovelRedirectPort));
        setting("in", "redirect");
        if (is_v6 && config_.flags.has(config_flag::disable_ipv6)) setting("blackhole", "yes");
        outbound_settings();
        for (const std::string& range : skipped_ranges()) {
            if (is_of_family(range, is_v6)) setting("skip", range);
        }
        for (const redirect_rule& rule : rules) setting("redir", rule.name + " " + rule.ports);
        close_block();
    }

    // Redirected connections never meet the access list, so the bypassed addresses are not redirected at all.
    std::vector<std::string> skipped_ranges() const {
        std::vector<std::string> ranges = {"127.0.0.0/8", "::1"};
        for (const upstream& remote : upstreams_) ranges.push_back(remote.server.host);
        for (const host_port& skip : config_.skips) ranges.push_back(skip.host);
        for (const BypassRule& rule : config_.bypass_rules) {
            if (!is_domain_rule_type(rule.type)) ranges.push_back(rule.value);
        }
        return ranges;
    }

    void outbound_settings() {
        for (const upstream& remote : upstreams_) {
            if (remote.table.empty()) setting("compound_remote_host", upstream_uri(remote));
        }
        if (config_.flags.has(config_flag::local_dns_only) || std::ranges::none_of(config_.acl, needs_lookup)) {
            setting("localdnsonly", "yes");
        }
        if (config_.flags.has(config_flag::ignore_hosts_file)) setting("ignorelocaldns", "yes");
        if (!config_.flags.has(config_flag::tun_mode)) return;
        if (!config_.sendthrough_ipv4.empty()) setting("outbound_bind4", config_.sendthrough_ipv4);
        if (!config_.sendthrough_ipv6.empty()) setting("outbound_bind6", config_.sendthrough_ipv6);
    }

    const config_contents& config_;
    std::span<const upstream> upstreams_;
    std::vector<string_view> access_tables_;
    std::string text_;
};

}  // namespace

std::string drovel_configuration(const config_contents& config, const drovel_protocol& protocol,
                                 std::span<const upstream> upstreams) {
    return configuration_writer(config, upstreams).write(protocol);
}

// drovel makes the routing decisions. There is no "DIRECT" to fall back on, which would leak when it is gone.
std::string drovel_pac_script(const drovel_protocol& protocol) {
    std::string proxies = "PROXY " + host_port_text(kLoopback, kDrovelProxyPort);
    if (!protocol.additional_service.empty()) proxies += "; PROXY " + host_port_text(kLoopback, kDrovelAdditionalPort);
    return common::format(
        "function FindProxyForURL(url, host) {\n"
        "    if (isPlainHostName(host) || host == \"127.0.0.1\") return \"DIRECT\";\n"
        "    return \"%s\";\n"
        "}\n",
        proxies.c_str());
}

std::string drovel_verbosity(const config_contents& config) {
    if (config.flags.has(config_flag::debug)) return "-vvvv";
    if (config.flags.has(config_flag::trace_connections)) return "-vvv";
    return config.flags.has(config_flag::show_routing_decisions) ? "-vv" : "-v";
}

}  // namespace lumrel
