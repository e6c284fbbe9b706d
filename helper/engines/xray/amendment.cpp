#include "helper/engines/xray/amendment.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "helper/engines/error.h"
#include "helper/engines/listeners.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using nlohmann::json;

constexpr const char* kDirectTag = "direct";
constexpr int kDnsPort = 53;

// Whatever else the configuration holds, now or in a later Xray, is dropped.
constexpr const char* kKeptMembers[] = {"outbounds", "routing",   "dns",         "fakedns",
                                        "policy",    "transport", "observatory", "burstObservatory"};

json rule_to(std::string_view outbound_tag, json conditions) {
    conditions["type"] = "field";
    conditions["outboundTag"] = outbound_tag;
    return conditions;
}

void prepend(json& list, json front) {
    if (list.is_array()) front.insert(front.end(), list.begin(), list.end());
    list = std::move(front);
}

class amendment {
public:
    amendment(const config_contents& config, const xray_document& document, const xray_surroundings& surroundings)
        : config_(config),
          document_(document),
          surroundings_(surroundings),
          given_(common::parse_json(document.json)) {}

    std::string write() {
        for (const char* name : kKeptMembers) {
            if (given_.contains(name)) root_[name] = given_[name];
        }
        set_log();
        add_proxy_inbounds("socks", kXraySocksPort);
        add_proxy_inbounds("http", kXrayHttpPort);
        add_statistics();
        const bool is_tun_mode = config_.flags.has(config_flag::tun_mode);
        if (is_tun_mode) resolve_outside_the_tunnel();
        add_bypass_rules();
        if (is_tun_mode) send_through_the_uplink();
        prepend(root_["routing"]["rules"], first_rules_);
        return root_.dump(2);
    }

private:
    void set_log() {
        std::string level = text_member(given_["log"], "loglevel");
        if (config_.flags.has(config_flag::debug) || config_.flags.has(config_flag::trace_connections)) {
            level = "debug";
        } else if (config_.flags.has(config_flag::show_routing_decisions) && level != "debug") {
            level = "info";
        } else if (level.empty() || level == "none") {  // "none" would silence the access log, which the GUI reads
            level = "warning";
        }
        root_["log"] = {{"access", surroundings_.log_path}, {"error", surroundings_.log_path}, {"loglevel", level}};
    }

    // The configuration's routing rules may name its own inbound, which ours replaces.
    std::string inbound_tag(const std::string& protocol) const {
        for (const json* inbound : array_member(given_, "inbounds")) {
            std::string tag = text_member(*inbound, "tag");
            if (text_member(*inbound, "protocol") == protocol && !tag.empty()) return tag;
        }
        return protocol;
    }

    void add_proxy_inbounds(const std::string& protocol, uint16_t port) {
        for (const std::string& host : listening_hosts(config_)) {
            json inbound = {
                {"tag", inbound_tag(protocol) + (host == kLoopback ? "" : "-" + host)},
                {"listen", host},
                {"port", port},
                {"protocol", protocol},
                {"sniffing", {{"enabled", true}, {"destOverride", json::array({"http", "tls"})}, {"routeOnly", true}}},
            };
            if (protocol == "socks") inbound["settings"] = {{"auth", "noauth"}, {"udp", true}, {"ip", host}};
            root_["inbounds"].push_back(std::move(inbound));
        }
    }

    void add_statistics() {
        root_["stats"] = json::object();
        root_["api"] = {{"tag", ipc::kXrayApiTag}, {"services", json::array({"StatsService"})}};
        root_["policy"]["system"]["statsOutboundUplink"] = true;
        root_["policy"]["system"]["statsOutboundDownlink"] = true;
        root_["inbounds"].push_back({{"tag", ipc::kXrayApiTag},
                                     {"listen", kLoopback},
                                     {"port", kXrayApiPort},
                                     {"protocol", "dokodemo-door"},
                                     {"settings", {{"address", kLoopback}}}});
        first_rules_.push_back(rule_to(ipc::kXrayApiTag, {{"inboundTag", json::array({ipc::kXrayApiTag})}}));
    }

    // Xray's values for the bypass rules that name domains, or for those that name addresses.
    json bypassed(bool domains) const {
        json values = json::array();
        for (const BypassRule& rule : config_.bypass_rules) {
            const auto value = format_bypass_rule_xray(rule);
            if (value && is_domain_rule_type(rule.type) == domains) values.push_back(*value);
        }
        return values;
    }

    void route_directly(json conditions) {
        json& outbounds = root_["outbounds"];
        const auto direct = std::find_if(outbounds.begin(), outbounds.end(), [](const json& outbound) {
            return text_member(outbound, "tag") == kDirectTag;
        });
        if (direct == outbounds.end()) {
            outbounds.push_back({{"tag", kDirectTag}, {"protocol", "freedom"}});
        } else if (text_member(*direct, "protocol") != "freedom") {
            give_up("Xray's outbound \"%s\" does not connect directly", kDirectTag);
        }
        first_rules_.push_back(rule_to(kDirectTag, std::move(conditions)));
    }

    void add_bypass_rules() {
        if (const json domains = bypassed(true); !domains.empty()) route_directly({{"domain", domains}});
        first_rules_.push_back(
            rule_to(document_.outbounds.front().tag, {{"ip", json::array({ipc::kTunnelTestAddress})}}));
        if (const json addresses = bypassed(false); !addresses.empty()) {
            route_directly({{"ip", addresses}});
            root_["routing"]["domainStrategy"] = "IPOnDemand";  // or a name would never match them
        }
    }

    // Windows' resolver answers with the tunnel's made-up addresses now.
    void resolve_outside_the_tunnel() {
        for (const auto& [host, address] : surroundings_.server_addresses) root_["dns"]["hosts"][host] = address;
        const std::vector<std::string>& local = surroundings_.local_dns_servers;
        if (local.empty()) return;

        json& servers = root_["dns"]["servers"];
        if (!servers.is_array() || servers.empty()) servers = local;
        for (json& server : servers) {
            json& address = server.is_object() ? server["address"] : server;
            if (address == "localhost") address = local.front();
        }
        if (const json domains = bypassed(true); !domains.empty()) {
            servers.push_back(
                {{"address", local.front()}, {"port", kDnsPort}, {"domains", domains}, {"skipFallback", true}});
        }
        route_directly({{"port", kDnsPort}, {"ip", local}});
    }

    // The servers have host routes. Direct connections have none, and are bound to the uplink instead.
    void send_through_the_uplink() {
        for (json& outbound : root_["outbounds"]) {
            const std::string tag = text_member(outbound, "tag");
            if (text_member(outbound, "protocol") == "freedom") {
                bind_to_uplink(outbound);
            } else if (std::ranges::find(document_.outbounds, tag, &xray_outbound::tag) != document_.outbounds.end()) {
                outbound["streamSettings"]["sockopt"]["domainStrategy"] = "UseIP";
            }
        }
    }

    // A source address serves one family only; with two, the interface is named.
    void bind_to_uplink(json& outbound) const {
        const std::string& ipv4 = config_.sendthrough_ipv4;
        const std::string& ipv6 = config_.sendthrough_ipv6;
        outbound["settings"]["domainStrategy"] = "UseIP";
        if (!ipv4.empty() && !ipv6.empty() && !surroundings_.uplink_interface.empty()) {
            outbound["streamSettings"]["sockopt"]["interface"] = surroundings_.uplink_interface;
        } else {
            outbound["sendThrough"] = ipv4.empty() ? ipv6 : ipv4;
        }
    }

    const config_contents& config_;
    const xray_document& document_;
    const xray_surroundings& surroundings_;
    json given_;
    json root_ = json::object();
    json first_rules_ = json::array();
};

}  // namespace

std::string amended_xray_configuration(const config_contents& config, const xray_document& document,
                                       const xray_surroundings& surroundings) {
    try {
        return amendment(config, document, surroundings).write();
    } catch (const json::exception&) {
        give_up("A section of the Xray configuration is not a JSON object");
    }
}

}  // namespace lumrel
