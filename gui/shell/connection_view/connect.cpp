#include "gui/shell/connection_view/connect.h"

#include <thread>

#include "gui/connection/connection_dispatcher.h"
#include "gui/connection/network_monitor.h"
#include "gui/connection/proxy_sharing.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/connection_view/selection.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSettleLimit = 3s;
constexpr auto kSettlePoll = 250ms;

ConnectionDispatcher& dispatcher() {
    return *ConnectionDispatcher::instance();
}

bool is_up_or_suspended(const std::shared_ptr<Connection>& connection) {
    return connection && (connection->is_active() || connection->is_suspended());
}

void wait_network_after_killswitch() {
    NetworkMonitor& network = *NetworkMonitor::instance();
    const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
    for (;; std::this_thread::sleep_for(kSettlePoll)) {
        network.update();
        if (!network.is_internet_available()) return;
        const bool has_address = !network.primary_ipv4_address().empty() || !network.primary_ipv6_address().empty();
        if (has_address && is_proxy_share_address_usable()) return;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    Logger::print(
        L"The network did not settle within 3 seconds after the killswitch stop (no primary address, or no IPv4 "
        L"address to share the proxy on); continuing anyway");
}

// Blocks. True when the kill switch was armed and guarded no connection.
bool lift_idle_killswitch() {
    HelperApp& helper = *HelperApp::instance();
    if (!helper.is_haltmere_active() || dispatcher().has_active_connection()) return false;
    helper.stop_haltmere();
    wait_network_after_killswitch();
    return true;
}

void start_selected_connection(const std::shared_ptr<Connection>& connection) {
    if (lift_idle_killswitch()) return;
    if (connection && check_connection_credentials(*connection)) dispatcher().dispatch(connection);
}

void connect_if_down() {
    const auto current = dispatcher().current_connection();
    if (is_up_or_suspended(current) || (current && current->state() == ConnectionState::Disconnecting)) return;
    start_selected_connection_in_background();
}

// Without a network no connection was compatible with it, so the list may be empty.
void connect_with_network_back() {
    build_server_menu_list(ConnectionListUpdate::rebuild);
    connect_if_down();
}

}  // namespace

void toggle_connection() {
    is_up_or_suspended(dispatcher().current_connection()) ? disconnect_current_connection() : connect_if_down();
}

void disconnect_current_connection() {
    const auto current = dispatcher().current_connection();
    if (is_up_or_suspended(current)) dispatcher().collect(current, false);
}

void start_selected_connection_in_background() {
    dispatch_async(get_global_queue(), [connection = selected_connection()] { start_selected_connection(connection); });
}

void auto_connect_if_enabled() {
    if (settings_get_auto_connect_to_vpn_upon_launch()) connect_if_down();
}

void reconnect_after_killswitch() {
    dispatch_async(get_global_queue(), [] {
        lift_idle_killswitch();
        const auto current = dispatcher().current_connection();
        if (current && current->is_suspended()) {
            dispatcher().redispatch();
        } else {
            dispatch_async(get_main_queue(), connect_with_network_back);
        }
    });
}

bool check_connection_credentials(const Connection& connection) {
    if (!lacks_credentials(connection)) return true;
    const auto server = connection.server();
    DisplayError::DisplayTitle(
        L"Credentials required",
        L"%s (%s) needs a username and password that the configuration does not carry.\n\nCode V34A3F",
        server ? server->name().c_str() : L"", connection.display_name().c_str());
    return false;
}
