#include "gui/connection/file/options.h"

#include "common/windows_version.h"
#include "gui/connection/network_monitor.h"
#include "gui/connection/proxy_sharing.h"
#include "gui/settings/bypass_rules.h"
#include "gui/settings/program_settings.h"

namespace {

bool wants_tun_mode(ConnectionType type) {
    if (type == ConnectionType::Xray) return settings_get_enable_tun_mode();
    return runs_on_drovel(type) && settings_get_enable_tun_mode_sirrow_shadowsocks() && common::is_windows10_or_newer();
}

}  // namespace

ConnectionOptions read_connection_options(ConnectionType type) {
    const NetworkSnapshot network = NetworkMonitor::instance()->snapshot();
    const bool tun_mode = wants_tun_mode(type);
    return {
        .ipv4_address = network.ipv4.address,
        .ipv6_address = network.ipv6.address,
        .share_address = is_proxy_engine(type) ? choose_proxy_share_address() : "",
        .bypass_rules = settings_get_bypass_vpn() ? settings_get_bypass_rules() : std::vector<BypassRule>{},
        .tun_mode = tun_mode,
        .kill_switch = type == ConnectionType::OpenVPN ? settings_get_enable_haltmere()
                                                       : tun_mode && settings_get_enable_tun_mode_killswitch(),
        .omit_system_proxy = settings_get_omit_setting_system_proxy(),
        .block_dns_override = settings_get_block_dns_override(),
        .ignore_hosts_file = settings_get_ignore_hosts_file(),
        .system_certificates = settings_get_use_system_certificates(),
        .show_routing_decisions = settings_get_show_routing_decisions(),
        .trace_connections = settings_get_trace_connectivity(),
        .only_compatible_servers = settings_get_show_connections_compatible_with_local_network(),
        .prefer_ipv6 = settings_get_prefer_ipv6_over_ipv4_connections(),
    };
}
