#include "helper/engines/tun/tun_mode.h"

#include "common/utf.h"
#include "helper/engines/error.h"
#include "helper/engines/network/adapter_dns.h"
#include "helper/engines/network/routes.h"
#include "helper/engines/network/split_dns.h"
#include "helper/engines/tun/tun_command.h"
#include "helper/service/library/adapters.h"
#include "helper/service/library/log.h"
#include "helper/service/library/network_readings.h"
#include "helper/service/library/system.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;
using common::IpAddress;

constexpr auto kTimeForAdapter = 60s;  // the first start installs the driver
constexpr auto kTimeForBypassRoutes = 5s;
constexpr auto kTimeToStop = 80s;  // twinrun gives tun2proxy 60 s and the engine 20 s

uplink required_uplink(const lumrel_config& config) {
    auto found = find_uplink(config);
    if (!found) give_up("TUN mode found no network adapter to send through");
    return std::move(*found);
}

// The LUID of tun2proxy's adapter, once it has the default route or its halves.
std::optional<uint64_t> routed_tun_adapter() {
    for (const route& candidate : current_routes()) {
        if (candidate.destination.address.is_v6 || !is_catch_all(candidate)) continue;
        const auto adapter = read_interface(NET_LUID{candidate.interface_luid});
        if (adapter && common::to_utf8(adapter->Alias).starts_with(ipc::kTunAdapterName))
            return candidate.interface_luid;
    }
    return std::nullopt;
}

// With either of these, Windows may send a socket that is bound to the uplink into the tunnel all the same.
void warn_about_forwarding(const uplink& way_out) {
    const auto state = interface_forwarding_state(way_out.index, AF_INET);
    if (state && (state->forwarding || state->weak_host_send)) {
        lumrel_log(kOrdinary, "Forwarding or weak host send is on for '%s': bypassed traffic may not get out",
                   way_out.name.c_str());
    }
}

}  // namespace

tun_mode::tun_mode(lumrel_config& config)
    : config_(config), uplink_(required_uplink(config)), has_ipv6_(has_ipv6_default_route()) {
    config.sendthrough_ipv4 = uplink_.ipv4;
    config.sendthrough_ipv6 = uplink_.ipv6;
    config.flags.clear(config_flag::no_ipv6_remote);
    if (!has_ipv6_ || config.flags.has(config_flag::disable_ipv6)) config.flags.set(config_flag::no_ipv6_remote);
    log_network_summary();
    warn_about_forwarding(uplink_);
}

std::vector<std::string> tun_mode::prepare(const std::vector<std::string>& engine_command, uint16_t socks_port,
                                           std::vector<IpAddress> servers, const std::string& log_path) {
    for (const std::string& server : uplink_.dns_servers) {
        if (const auto address = IpAddress::parse(server)) servers.push_back(*address);
    }
    outside_routes_ = plan_uplink_routes(ranges_outside_tunnel(config_, servers), uplink_.index);
    if (!record_network_state({.added = outside_routes_, .defaults = default_routes(current_routes())})) {
        give_up("Failed to record the network state");
    }
    tun_launch launch{.engine_command = engine_command, .socks_port = socks_port, .log_path = log_path};
    for (const route& outside : outside_routes_) launch.outside.push_back(outside.destination);
    return twinrun_command(config_, launch);
}

void tun_mode::wait_until_up(const engine_process& twinrun) {
    uint64_t adapter = 0;
    twinrun.wait_until("the TUN adapter", kTimeForAdapter, [&adapter] {
        adapter = routed_tun_adapter().value_or(0);
        return adapter != 0;
    });
    complete_routes(twinrun, adapter);

    // Windows asks the servers of every adapter at once; only a rule keeps the names from the local network.
    std::vector<split_dns_rule> rules = dns_only_rules(config_, uplink_.dns_servers);
    rules.push_back({.names = {"."}, .servers = {std::string(kTunDnsServer)}});
    if (!set_split_dns(split_dns_owner::tun_mode, rules)) give_up("Failed to direct DNS into the tunnel");
}

void tun_mode::complete_routes(const engine_process& twinrun, uint64_t adapter) const {
    const stopwatch watch;
    twinrun.wait_until("the bypass routes", kTimeForAdapter, [&] {
        return missing_routes(outside_routes_, current_routes()).empty() || watch.remaining(kTimeForBypassRoutes) == 0;
    });
    for (const route& missing : missing_routes(outside_routes_, current_routes())) add_route(missing);

    for (const route& outside : outside_routes_) {
        const std::string address = outside.destination.address.text();
        const bool is_host = outside.destination == common::IpRange::of(outside.destination.address);
        if (is_host && !outside.next_hop.is_unspecified() &&
            address_routes_via_interface(address, uplink_.index) == false) {
            lumrel_log(kOrdinary, "%s does not leave through '%s'", address.c_str(), uplink_.name.c_str());
        }
    }
    // Also when the server does not carry IPv6: it must not pass the tunnel by. These go with the adapter.
    if (!has_ipv6_) return;
    for (const uint8_t first_byte : {0x00, 0x80}) {
        add_route({.interface_luid = adapter,
                   .destination = {IpAddress{.is_v6 = true, .bytes = {first_byte}}, 1},
                   .next_hop = IpAddress{.is_v6 = true}});
    }
}

void tun_mode::stop(const engine_process& twinrun) {
    if (!twinrun.close_window(kTimeToStop)) twinrun.kill();  // its job takes both children along
    remove_split_dns(split_dns_owner::tun_mode);
    adapter_dns adapters;
    remove_dns_server(adapters, kTunDnsServer);
}

}  // namespace lumrel
