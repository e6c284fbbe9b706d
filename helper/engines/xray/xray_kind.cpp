#include "helper/engines/xray/xray_kind.h"

#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/engines/file_names.h"
#include "helper/engines/proxy_engine.h"
#include "helper/engines/run_program.h"
#include "helper/engines/xray/amendment.h"
#include "helper/engines/xray/statistics.h"
#include "helper/service/library/library.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

// The counters and the trace's rows may be asked for at the same moment, and each has 5 s.
constexpr auto kTimeForQuery = 2s;

class xray_engine : public proxy_engine {
public:
    explicit xray_engine(lumrel_config& config)
        : proxy_engine(config, {.socks = kXraySocksPort, .http = kXrayHttpPort}) {}

    void read_properties(property_lines lines) override { document_ = read_xray_document(config_, lines); }

    void update_counters() override {
        const auto rows = query_outbounds();
        if (!rows) return;
        config_.bytes_in = config_.bytes_out = 0;
        for (const ipc::OutboundRow& row : *rows) {
            config_.bytes_in += row.bytes_in;
            config_.bytes_out += row.bytes_out;
        }
    }

    std::optional<outbound_rows> query_outbounds() const {
        const std::string server = "--server=" + host_port_text(kLoopback, kXrayApiPort);
        const program_result answer = run_program({programs().xray, "api", "statsquery", server}, kTimeForQuery);
        auto counts = answer.succeeded() ? parse_xray_statistics(answer.output) : std::nullopt;
        if (!counts) return std::nullopt;

        outbound_rows rows;
        for (const xray_outbound& outbound : document_.outbounds) {
            const traffic& counted = (*counts)[outbound.tag];
            rows.push_back({.name = ipc::TextField<64>(outbound.tag),
                            .tag = ipc::TextField<64>(address_of(outbound.servers.front().host)),
                            .bytes_in = counted.received,
                            .bytes_out = counted.sent});
        }
        return rows;
    }

private:
    std::vector<std::string> server_hosts() const override {
        std::vector<std::string> hosts;
        hosts.reserve(config_.remotes.size());
        for (const host_port& remote : config_.remotes) hosts.push_back(remote.host);
        return hosts;
    }

    launch_plan prepare(const resolved_hosts& servers, const uplink* way_out) override {
        if (programs().xray.empty()) give_up("The path of Xray is not known");
        if (config_.proxies.empty()) config_add_proxy(config_, {.kind = proxy_kind::both});
        surroundings_ = {.log_path = files_.add_log(kXrayLog)};
        if (way_out) describe_uplink(servers, *way_out);
        const std::string text = amended_xray_configuration(config_, document_, surroundings_);
        return {.command = {programs().xray, "run", "-c", files_.add_input(kXrayFile, text)},
                .ports = {kXraySocksPort, kXrayHttpPort, kXrayApiPort}};
    }

    // Xray has no request for it, and nothing to clean up.
    bool ask_to_stop() override { return false; }

    void describe_uplink(const resolved_hosts& servers, const uplink& way_out) {
        if (all_addresses(servers).empty()) give_up("None of the servers has a usable address");
        for (const auto& [host, addresses] : servers) {
            if (!addresses.empty() && !common::IpAddress::parse(host)) {
                surroundings_.server_addresses[host] = addresses.front().text();
            }
        }
        surroundings_.local_dns_servers = way_out.dns_servers;
        if (can_bind_to(way_out)) surroundings_.uplink_interface = way_out.name;
    }

    std::string address_of(const std::string& host) const {
        const auto pinned = surroundings_.server_addresses.find(host);
        return pinned == surroundings_.server_addresses.end() ? host : pinned->second;
    }

    xray_document document_;
    xray_surroundings surroundings_;
};

}  // namespace

config_ops xray_ops() {
    return engine_config_ops(
        [](lumrel_config& config) { return parse_with_engine(config, std::make_unique<xray_engine>(config)); });
}

std::optional<outbound_rows> xray_get_outbound_stats(lumrel_config& config) {
    return static_cast<const xray_engine&>(*config.state).query_outbounds();
}

}  // namespace lumrel
