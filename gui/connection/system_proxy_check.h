// Compares the user's proxy settings with what the helper service set for a connection.
#pragma once

struct ProxySettings;

// Whether the present settings lead to the applied script, or to none but the applied servers.
bool route_alike(const ProxySettings& present, const ProxySettings& applied);

// False also when no settings are on record.
bool system_proxy_was_changed_by_others();

// While no engine runs: puts back the user's settings if ours are still in force, as they are when the helper died.
void remove_leftover_system_proxy();

// Makes running programs read the settings again.
void refresh_internet_settings();
