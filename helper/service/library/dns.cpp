#include "helper/service/library/dns.h"

#include <mutex>

#include "helper/service/library/database.h"
#include "helper/service/library/engine_ops.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/sockets.h"

namespace lumrel {
namespace {

constexpr uint16_t kDnsPort = 53;
constexpr std::chrono::seconds kReachLimit{10};

// A cancel reverts beside the command that holds the library.
std::mutex dns_lock;

std::vector<std::string> reachable_servers(const lumrel_config& config) {
    std::vector<std::string> reachable;
    for (const std::string& server : config.dns_servers) {
        const bool answers = static_cast<bool>(tcp_connect_timeout(&config, server, kDnsPort, kReachLimit));
        lumrel_log(kOrdinary, "DNS server '%s' is %s", server.c_str(), answers ? "reachable" : "unreachable");
        if (answers) reachable.push_back(server);
    }
    return reachable;
}

bool apply_servers(lumrel_config& config, const std::vector<std::string>& servers) {
    const std::lock_guard lock(dns_lock);
    const bool on_this_computer = config.tunnel_interface.empty();
    if (on_this_computer && !engines().set_dns_servers(config, servers)) return false;
    config.system_dns_changed = on_this_computer;
    config.flags.set(config_flag::dns_applied);
    return true;
}

}  // namespace

bool lumrel_set_dns(std::string_view name) {
    lumrel_init();
    const config_ptr config = config_lookup(name);
    if (!config) return false;
    if (config->flags.has(config_flag::block_dns_override)) return true;
    if (config->flags.has(config_flag::tun_mode)) {
        lumrel_log(kOrdinary, "Not applying DNS configuration: tun2proxy owns DNS while in TUN mode");
        return true;
    }
    if (!config_engine_pid(*config)) return false;
    if (config->dns_servers.empty()) return true;

    const std::vector<std::string> servers = reachable_servers(*config);
    if (!servers.empty()) return apply_servers(*config, servers);
    lumrel_log(kOrdinary, "Configured DNS servers are unreachable; falling back to system DNS");
    return true;
}

bool lumrel_revert_dns(std::string_view name) {
    const config_ptr config = config_lookup(name);
    if (!config) return false;
    const std::lock_guard lock(dns_lock);
    if (config->flags.has(config_flag::block_dns_override) || !config->flags.has(config_flag::dns_applied)) return true;
    config->flags.clear(config_flag::dns_applied);
    return !std::exchange(config->system_dns_changed, false) || engines().revert_dns();
}

bool lumrel_reset_dns(std::string_view name) {
    const config_ptr config = config_lookup(name);
    if (!config) return false;
    if (config->flags.has(config_flag::block_dns_override)) return true;
    lumrel_revert_dns(name);
    lumrel_log(kVerbose, "resetting DNS for %s", config->name.c_str());
    return lumrel_set_dns(name);
}

bool revert_saved_dns() {
    const std::lock_guard lock(dns_lock);
    return engines().revert_dns();
}

}  // namespace lumrel
