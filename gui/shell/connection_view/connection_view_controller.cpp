#include "gui/shell/connection_view/connection_view_controller.h"

#include <list>
#include <utility>

#include "common/secure_clear.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/preferences/sign_in/credentials_sheet.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/notification_center.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/connection_view/connect.h"
#include "gui/shell/connection_view/connection_display.h"
#include "gui/shell/connection_view/dialogs.h"
#include "gui/shell/connection_view/selection.h"
#include "gui/shell/connection_view/single_job.h"
#include "gui/shell/connection_view/status_display.h"
#include "gui/shell/connection_view/user_choice.h"
#include "gui/shell/main_window/options_menu.h"
#include "gui/shell/main_window/tray_icon.h"
#include "gui/winui/window.h"

namespace {

constexpr std::chrono::minutes kRefreshInterval{5};

std::unique_ptr<ConnectionDisplay> display;
std::list<Observation> observations;  // for as long as there is a display
// Also while there is none: a quick server answers the sign-in before the display is back.
std::optional<Observation> configuration_changes;
// Also while there is none: a wrong clock is told only when it turns wrong, which may be while signing in, where it
// is the likely reason why the sign-in fails.
std::optional<Observation> clock_warnings;
std::shared_ptr<dispatch_source_timer> refresh_timer;
HWND credentials_sheet = nullptr;
bool configuration_restored = false;  // until then, an empty list of accounts may only be still loading

// What the last account was signed in with, on its way from the thread that removed it to the sheet.
struct {
    std::mutex mutex;
    std::wstring username;
    std::wstring password;
} last_sign_in;

void create_display(HWND window);

void on_main_thread(dispatch_job job) {
    dispatch_async(get_main_queue(), std::move(job));
}

void destroy_connection_display() {
    observations.clear();
    display.reset();
    clear_lists();
}

void note_last_sign_in(const APIServer& account) {
    std::wstring username = account.username();
    std::wstring password = account.password();
    const std::lock_guard lock(last_sign_in.mutex);
    last_sign_in.username.swap(username);
    common::secure_clear(last_sign_in.password);
    last_sign_in.password = password;
    common::secure_clear(password);
}

void create_credentials_sheet() {
    std::unique_lock lock(last_sign_in.mutex);
    const std::wstring username = std::exchange(last_sign_in.username, {});
    std::wstring password = last_sign_in.password;
    common::secure_clear(last_sign_in.password);
    lock.unlock();
    credentials_sheet = apiserver_credentials_create(
        username, password,
        {.add_account = add_apiserver_account, .completed = [](HWND) { create_display(winui::main_window()); }});
    common::secure_clear(password);
}

void show_credentials_sheet_if_signed_out() {
    if (credentials_sheet || !configuration_restored || !has_no_accounts()) return;
    create_credentials_sheet();
    destroy_connection_display();
    apiserver_credentials_show();
}

// The observers run on the posting thread, perhaps under its locks, so they only hand the work on.

void post_rebuild() {
    static SingleJob rebuild;
    rebuild.post_unless_waiting([] { build_server_menu_list(ConnectionListUpdate::rebuild); });
}

void observe_configuration_change(Notification notification) {
    auto* const sender = static_cast<APIServer*>(notification.object);
    if (sender && has_no_accounts()) note_last_sign_in(*sender);
    post_rebuild();
    on_main_thread([weak = sender ? sender->weak_from_this() : std::weak_ptr<APIServer>()] {
        show_credentials_sheet_if_signed_out();
        const Account account = weak.lock();
        if (account && configuration_restored && display) show_account_alerts(*account);
    });
}

void observe_configuration_restore(Notification) {
    on_main_thread([] {
        configuration_restored = true;
        if (has_no_accounts()) return show_credentials_sheet_if_signed_out();
        build_server_menu_list(ConnectionListUpdate::rebuild_keeping_name);
        auto_connect_if_enabled();
    });
}

// Null when the notification is about another connection.
std::shared_ptr<Connection> current_connection_in(Notification notification) {
    const auto current = ConnectionDispatcher::instance()->current_connection();
    return current.get() == notification.object ? current : nullptr;
}

void observe_connection_state(Notification notification) {
    const auto connection = current_connection_in(notification);
    if (!connection) return;
    on_main_thread(update_tray_icon);
    if (connection->state() == ConnectionState::Connecting) on_main_thread(refresh_server_menu);
    post_connection_window_refresh();
}

void observe_connection_statistics(Notification notification) {
    if (current_connection_in(notification)) post_connection_window_refresh();
}

void observe_vpn_reachability_failure(Notification notification) {
    if (const auto connection = current_connection_in(notification)) post_reachability_dialog(connection);
}

void observe_ping_updated(Notification notification) {
    auto* const sender = static_cast<Server*>(notification.object);
    on_main_thread(
        [weak = sender ? sender->weak_from_this() : std::weak_ptr<Server>()] { server_ping_changed(weak.lock()); });
}

template <void (*Action)()>
void just(Notification) {
    Action();
}

constexpr std::pair<const char*, void (*)(Notification)> kObservers[] = {
    {kConnectionStateChanged, observe_connection_state},
    {kConnectionStatisticsChanged, observe_connection_statistics},
    {kConfigurationRestored, observe_configuration_restore},
    {kNetworkConfigurationAddressesDidChange, just<post_rebuild>},
    {kProgramSettingsChanged, just<post_rebuild>},
    {kConnectionKillswitchActiveAfterSuspension, just<post_killswitch_dialog>},
    {kConnectionKillswitchActiveAfterFailure, just<post_killswitch_dialog>},
    {kNetworkUnexpectedProxyChange, just<post_unexpected_proxy_change_dialog>},
    {kVPNReachabilityFailed, observe_vpn_reachability_failure},
    {kProxyLoopDetected, just<post_proxy_loop_dialog>},
    {kToggleHotKeyNotification, just<toggle_connection>},  // the hot keys are posted on the main thread
    {kConnectHotKeyNotification, just<start_selected_connection_in_background>},
    {kDisconnectHotKeyNotification, just<disconnect_current_connection>},
    {kPingUpdated, observe_ping_updated},
    {kHelperStateChanged, just<post_connection_window_refresh>},
    {kHelperResetState, just<post_connection_window_refresh>},
};

void create_display(HWND window) {
    apiserver_credentials_close();
    credentials_sheet = nullptr;
    destroy_connection_display();

    display = std::make_unique<ConnectionDisplay>(window);
    for (const auto& [name, observer] : kObservers) observations.emplace_back(name, observer);
    refresh_timer->resume();
    post_notification(nullptr, kConfigurationChanged);  // fills the new controls
}

void refresh_periodically() {
    connection_window_refresh();
    if (!configuration_is_current()) appdelegate_update_configuration();
}

bool is_click(unsigned code) {
    return code == BN_CLICKED || code == BN_HILITE || code == BN_DOUBLECLICKED;
}

}  // namespace

void connection_view_controller_init(HWND main_window) {
    configuration_restored = false;
    refresh_timer = std::make_shared<dispatch_source_timer>(get_main_queue_shared());
    refresh_timer->set_timer(kRefreshInterval, kRefreshInterval);
    refresh_timer->set_event_handler(refresh_periodically);
    configuration_changes.emplace(kConfigurationChanged, observe_configuration_change);
    clock_warnings.emplace(kClockWrong, just<post_clock_dialog>);
    create_display(main_window);
}

void connection_view_controller_teardown() {
    configuration_changes.reset();
    clock_warnings.reset();
    destroy_connection_display();
    refresh_timer.reset();
}

void connection_view_controller_show_window() {
    if (!display) create_display(winui::main_window());
    display->show();
    post_connection_window_refresh();
    on_main_thread(show_credentials_sheet_if_signed_out);
}

void connection_view_controller_handle_command(HWND, WPARAM wparam, LPARAM) {
    if (!ConnectionDisplay::current()) return;
    const unsigned id = LOWORD(wparam);
    const unsigned code = HIWORD(wparam);
    if (id == IDOK) return display->servers.drop_down_if_focused();
    if (id == kServerListCommand) return handle_server_list_event(code);
    if (id == kConnectButtonCommand && is_click(code)) return toggle_connection();
    if (id == kConnectionMenuCommand && code == BN_CLICKED) return pop_up_connection_menu();
    if (id == kToggleConnectionCommand && can_toggle_connection(current_situation())) return toggle_connection();
    if (id >= kFirstConnectionItemCommand) return connection_menu_item_chosen(id - kFirstConnectionItemCommand);
}

void refresh_server_menu() {
    build_server_menu_list(ConnectionListUpdate::keep);
}
