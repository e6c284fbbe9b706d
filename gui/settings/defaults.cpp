#include "gui/settings/defaults.h"

#include "gui/settings/connection_share.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/store/settings_store.h"

using nlohmann::json;

namespace {

std::vector<std::pair<std::string_view, json>> registered_defaults() {
    using namespace setting_key;
    return {
        {show_switch_connection_alert, true},
        {branded_api_server_index, 0},
        {show_connections_compatible_with_local_network, true},
        {prefer_ipv6_over_ipv4_connections, true},
        {auto_connect_to_vpn_upon_launch, false},
        {log_configuration_provider_interaction, true},
        {display_network_speed_in_bits, false},
        {display_api_server_errors, true},
        {show_last_used_servers, false},
        {omit_setting_system_proxy, false},
        {enable_tun_mode, true},
        {enable_tun_mode_sirrow_shadowsocks, false},
        {relay_through_current_system_proxy, false},
        {verbose_logging, false},
        {block_dns_override, false},
        {share_proxy_connection, false},
        {connection_share_interface_id, kDefaultShareInterface},
        {connection_share_ip_address, ""},
        {ignore_hosts_file, false},
        {show_routing_decisions, false},
        {enable_haltmere, false},
        {enable_tun_mode_killswitch, false},
        {show_alert_upon_connection_failure, false},
        {trace_connectivity, false},
        {remember_main_window_position, false},
        {show_unexpected_proxy_change_alert, true},
        {switch_protocols_globally, false},
        {ping_servers_for_reachability, false},
        {bypass_vpn, false},
    };
}

}  // namespace

void store_missing_defaults() {
    program_settings_store().modify_if_needed([](json& document) {
        bool added = false;
        for (const auto& [key, value] : registered_defaults()) added |= document.emplace(key, value).second;
        return added;
    });
}
