#include "helper/engines/tun/tun_command.h"

#include <algorithm>
#include <set>

#include "helper/engines/file/values.h"
#include "helper/engines/file_names.h"
#include "helper/engines/listeners.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using common::IpRange;

// A whole computer's connections; tun2proxy's default of 200 is reached by one browser.
constexpr const char* kMostSessions = "4096";

// Halves the range until each piece lies wholly inside or outside the holes.
void insert_around(std::set<IpRange>& ranges, const IpRange& range, std::span<const IpRange> holes) {
    if (std::ranges::any_of(holes, [&](const IpRange& hole) { return hole.contains(range); })) return;
    if (std::ranges::none_of(holes, [&](const IpRange& hole) { return range.contains(hole); })) {
        ranges.insert(range);
        return;
    }
    IpRange half{range.address, range.prefix_length + 1};
    insert_around(ranges, half, holes);
    half.address.bytes.at(range.prefix_length / 8) |= 0x80 >> (range.prefix_length % 8);
    insert_around(ranges, half, holes);
}

const char* verbosity(const config_contents& config) {
    if (config.flags.has(config_flag::debug)) return "debug";
    return config.flags.has(config_flag::trace_connections) ? "info" : "warn";  // "info" names every session
}

}  // namespace

std::vector<IpRange> ranges_outside_tunnel(const config_contents& config, std::span<const common::IpAddress> hosts) {
    std::vector<IpRange> inside;
    for (const std::string_view text : {ipc::kTunnelTestAddress, kTunAddressPool}) {
        if (const auto range = IpRange::parse(text)) inside.push_back(*range);
    }
    std::set<IpRange> ranges;
    for (const common::IpAddress& host : hosts) ranges.insert(IpRange::of(host));
    for (const BypassRule& rule : config.bypass_rules) {
        if (const auto range = IpRange::parse(rule.value)) {
            insert_around(ranges, {range->address.masked(range->prefix_length), range->prefix_length}, inside);
        }
    }
    return {ranges.begin(), ranges.end()};
}

std::vector<std::string> twinrun_command(const config_contents& config, const tun_launch& launch) {
    const std::string& engine_program = launch.engine_command.front();
    const std::string folder = engine_program.substr(0, engine_program.rfind('/') + 1);
    const std::string proxy = host_port_text(kLoopback, launch.socks_port);

    std::vector<std::string> command;
    const auto add = [&command](std::initializer_list<std::string_view> words) {
        for (const std::string_view word : words) command.emplace_back(word);
    };
    add({folder + std::string(kTwinrunProgram), "--child2-log", launch.log_path, "--wait-endpoint", proxy});
    command.insert(command.end(), launch.engine_command.begin(), launch.engine_command.end());
    add({"--", folder + std::string(kTun2proxyProgram), "--setup", "--tun", ipc::kTunAdapterName});
    add({"--proxy", "socks5://" + proxy, "--dns", "virtual", "--dns-addr", kTunDnsServer});
    add({"--max-sessions", kMostSessions, "--verbosity", verbosity(config)});
    if (!config.flags.has(config_flag::no_ipv6_remote)) add({"--ipv6-enabled"});
    for (const IpRange& range : launch.outside) add({"--bypass", range.text()});
    return command;
}

}  // namespace lumrel
