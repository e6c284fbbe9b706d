// Undoes what a run leaves in the system when it cannot end in order.
#pragma once

// Puts the user's proxy and DNS settings back. False when the helper service has settings still to restore.
bool reload_saved_network_settings();

// Also empties the folder of generated configurations, but for what the helper service still needs.
void reset_config_folder();

// Earlier versions left a command for the next logon.
void remove_revert_proxy_run_once();
