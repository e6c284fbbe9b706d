// The interface and address on which the local proxy is shared with other devices.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultShareInterface = "default";

namespace setting_key {
inline constexpr std::string_view connection_share_interface_id = "connection_share_interface_id";
inline constexpr std::string_view connection_share_ip_address = "connection_share_ip_address";
}  // namespace setting_key

// The stored choice.
std::string settings_get_connection_share_interface_id();
std::string settings_get_connection_share_ip_address();

// A choice made in the preferences stays in memory until a connection commits it.
void settings_set_pending_connection_share(std::string interface_id, std::string ip_address);
bool settings_has_pending_connection_share();

// The pending value, or else the stored one.
std::string settings_get_effective_connection_share_interface_id();
std::string settings_get_effective_connection_share_ip_address();

// Stores the pair, drops the pending one and posts "ProgramSettingsChanged".
void settings_commit_connection_share(std::string interface_id, std::string ip_address);
