// The task dialogs of the main window.
#pragma once

#include <memory>

class APIServer;
class Connection;

// For any thread. Each is dropped while one of its kind waits or is open.
void post_killswitch_dialog();
void post_clock_dialog();
void post_proxy_loop_dialog();
void post_unexpected_proxy_change_dialog();
void post_reachability_dialog(const std::shared_ptr<Connection>& connection);

// For the main thread.
bool confirm_switch_connection(const Connection& running, const Connection& chosen);
void show_account_alerts(APIServer& account);
