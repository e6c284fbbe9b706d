// The user's choices and the few values that the program remembers. Their defaults are in defaults.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/settings/values.h"

// A switch NAME is read with settings_get_NAME() and written with settings_set_NAME(bool); setting_key::NAME is
// its key in the file. The setter of a notifying switch posts "ProgramSettingsChanged".
#define VELQUIN_SWITCH(name, key, setter)            \
    namespace setting_key {                          \
    inline constexpr std::string_view name = key;    \
    }                                                \
    inline bool settings_get_##name() {              \
        return settings_get_bool(setting_key::name); \
    }                                                \
    inline void settings_set_##name(bool on) {       \
        setter(setting_key::name, on);               \
    }
#define VELQUIN_NOTIFYING_SWITCH(name, key) VELQUIN_SWITCH(name, key, settings_set_bool_notify)
#define VELQUIN_QUIET_SWITCH(name, key) VELQUIN_SWITCH(name, key, settings_set_bool)

VELQUIN_NOTIFYING_SWITCH(show_switch_connection_alert, "ShowSwitchConnectionAlert")
VELQUIN_NOTIFYING_SWITCH(switch_protocols_globally, "SwitchProtocolsGlobally")
VELQUIN_NOTIFYING_SWITCH(show_unexpected_proxy_change_alert, "ShowUnexpectedProxyChangeAlert")
VELQUIN_NOTIFYING_SWITCH(enable_haltmere, "EnableHaltmere")
VELQUIN_NOTIFYING_SWITCH(enable_tun_mode_killswitch, "EnableTunModeKillswitch")
VELQUIN_NOTIFYING_SWITCH(show_alert_upon_connection_failure, "ShowAlertUponConnectionFailure")
VELQUIN_NOTIFYING_SWITCH(show_connections_compatible_with_local_network, "ShowConnectionsCompatibleWithLocalNetwork")
VELQUIN_NOTIFYING_SWITCH(prefer_ipv6_over_ipv4_connections, "PreferIPv6OverIPv4Connections")
VELQUIN_NOTIFYING_SWITCH(auto_connect_to_vpn_upon_launch, "autoConnectToVPNUponLaunch")
VELQUIN_NOTIFYING_SWITCH(launch_minimized, "launchMinfied")  // stored files have this spelling
VELQUIN_NOTIFYING_SWITCH(display_network_speed_in_bits, "DisplayNetworkSpeedInBits")
VELQUIN_NOTIFYING_SWITCH(show_last_used_servers, "ShowLastUsedServers")
VELQUIN_NOTIFYING_SWITCH(enable_hot_keys, "EnableHotKeys")
VELQUIN_NOTIFYING_SWITCH(log_raw_protocol_transmission, "logRawProtocolTransmission")
VELQUIN_NOTIFYING_SWITCH(omit_setting_system_proxy, "OmitSettingSystemProxy")
VELQUIN_NOTIFYING_SWITCH(enable_tun_mode, "EnableTunMode")
VELQUIN_NOTIFYING_SWITCH(enable_tun_mode_sirrow_shadowsocks, "EnableTunModeSirrowShadowsocks")
VELQUIN_NOTIFYING_SWITCH(block_dns_override, "BlockDNSOverride")
VELQUIN_NOTIFYING_SWITCH(verbose_logging, "VerboseLogging")
VELQUIN_NOTIFYING_SWITCH(remember_main_window_position, "RememberMainWindowPosition")
VELQUIN_NOTIFYING_SWITCH(ping_servers_for_reachability, "pingServersForReachability")
VELQUIN_NOTIFYING_SWITCH(order_servers_for_reachability, "OrderServersForReachability")
VELQUIN_NOTIFYING_SWITCH(use_system_certificates, "UseSystemCertificates")
VELQUIN_NOTIFYING_SWITCH(trace_connectivity, "TraceConnectivity")

VELQUIN_QUIET_SWITCH(log_configuration_provider_interaction, "logConfigurationProviderInteraction")
VELQUIN_QUIET_SWITCH(display_api_server_errors, "DisplayAPIServerErrors")
VELQUIN_QUIET_SWITCH(share_proxy_connection, "ShareProxyConnection")
VELQUIN_QUIET_SWITCH(ignore_hosts_file, "IgnoreHostsFile")
VELQUIN_QUIET_SWITCH(show_routing_decisions, "ShowRoutingDecisions")
VELQUIN_QUIET_SWITCH(bypass_vpn, "BypassVPN")

#undef VELQUIN_QUIET_SWITCH
#undef VELQUIN_NOTIFYING_SWITCH
#undef VELQUIN_SWITCH

namespace setting_key {
inline constexpr std::string_view branded_api_server_index = "BrandedAPIServerIndex";
inline constexpr std::string_view install_uuid = "InstallUUID";
inline constexpr std::string_view relay_through_current_system_proxy = "RelayThroughCurrentSystemProxy";
}  // namespace setting_key

int settings_get_branded_api_server_index();
void settings_set_branded_api_server_index(int index);

// Made once, at the first start.
std::string settings_get_install_uuid();

// Stores the current time and returns the one stored before (the current one the first time), as a FILETIME.
uint64_t settings_update_last_launch_date();

// These setters tell whether the file was written.
std::string settings_get_trace_attention_focus();
bool settings_set_trace_attention_focus(std::string focus);
bool settings_get_trace_simple_probing();
bool settings_set_trace_simple_probing(bool on);

// Whether the log window follows new lines. On at every start, never stored; the setter notifies.
bool settings_get_log_follow();
void settings_set_log_follow(bool on);
