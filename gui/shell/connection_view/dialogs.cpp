#include "gui/shell/connection_view/dialogs.h"

#include "gui/api/account/api_server.h"
#include "gui/connection/clock_watch.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/connection_view/connect.h"
#include "gui/shell/connection_view/single_job.h"
#include "gui/shell/connection_view/status_display.h"
#include "gui/shell/main_window/main_window.h"
#include "gui/winui/task_dialog.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kDoNotShowAgain[] = L"Do not show this message again";

// True when the check box was ticked.
bool tell(const std::wstring& title, const std::wstring& content, const wchar_t* verification = nullptr) {
    return winui::show_task_dialog({.owner = winui::main_window(),
                                    .title = title,
                                    .content = content,
                                    .default_button = IDOK,
                                    .verification = verification})
        .verified;
}

winui::TaskDialogAnswer ask(const std::wstring& title, const std::wstring& content,
                            const wchar_t* verification = nullptr) {
    return winui::show_task_dialog({.owner = winui::main_window(),
                                    .title = title,
                                    .content = content,
                                    .common_buttons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON,
                                    .default_button = IDYES,
                                    .verification = verification});
}

void show_killswitch_dialog() {
    show_main_window();
    connection_window_refresh();  // the queued one waits behind this dialog
    const auto answer = ask(L"VPN killswitch protection active",
                            L"The VPN connection has failed. Your network connection is disabled by VPN killswitch.\n\n"
                            L"Do you want to reenable the network connection and restart the connection?\n\n"
                            L"Code V34A42");
    if (answer.button == IDYES) reconnect_after_killswitch();
}

void show_clock_dialog() {
    int64_t offset = 0;
    const bool is_known = clock_offset_ms(offset);
    tell(L"Wrong date and time",
         wrong_clock_text(is_known ? std::optional(std::chrono::milliseconds(offset)) : std::nullopt));
}

void show_proxy_loop_dialog() {
    static bool turned_off = false;
    if (turned_off) return;
    turned_off = tell(L"Another program interferes with the VPN",
                      format_wide(L"Another program on this computer seems to send the connections of the VPN back "
                                  L"into %s. The VPN cannot work this way, and the connections pile up.\n\n"
                                  L"This is often another VPN, a proxy tool, or security software that filters the "
                                  L"network traffic. If the VPN does not work, quit that program, or turn off its "
                                  L"VPN, proxy or filter, and connect again.\n\nCode V34A47",
                                  kBrandName),
                      format_wide(L"Do not show this again until %s quits", kBrandName).c_str());
    if (turned_off) Logger::print(L"Proxy loop alert turned off until the app quits");
}

void show_unexpected_proxy_change_dialog() {
    if (!settings_get_show_unexpected_proxy_change_alert()) return;
    const bool silenced = tell(L"Unexpected change to proxy settings",
                               L"Warning: detected an unexpected change to the system proxy settings. The VPN "
                               L"connection might not work as intended.\n\nCode V34A48",
                               kDoNotShowAgain);
    if (silenced) settings_set_show_unexpected_proxy_change_alert(false);
}

void show_reachability_dialog(const std::shared_ptr<Connection>& connection) {
    if (connection != ConnectionDispatcher::instance()->current_connection()) return;
    if (connection->state() != ConnectionState::Connected) return;
    tell(L"VPN connection problem",
         L"Something appears to be wrong with the VPN connection: the VPN server could not be reached through it. "
         L"Consider switching to a different server or connection type.\n\nCode V34A45");
}

}  // namespace

// Asking the helper may take long, which the poster must not wait for.
void post_killswitch_dialog() {
    static SingleJob dialog;
    dispatch_async(get_global_queue(), [] {
        if (HelperApp::instance()->is_haltmere_active()) dialog.post_unless_showing(show_killswitch_dialog);
    });
}

void post_clock_dialog() {
    static SingleJob dialog;
    dialog.post_unless_showing(show_clock_dialog);
}

void post_proxy_loop_dialog() {
    static SingleJob dialog;
    dialog.post_unless_showing(show_proxy_loop_dialog);
}

void post_unexpected_proxy_change_dialog() {
    static SingleJob dialog;
    dialog.post_unless_showing(show_unexpected_proxy_change_dialog);
}

void post_reachability_dialog(const std::shared_ptr<Connection>& connection) {
    static SingleJob dialog;
    dialog.post_unless_showing([connection] { show_reachability_dialog(connection); });
}

bool confirm_switch_connection(const Connection& running, const Connection& chosen) {
    const auto from = summarize(&running);
    const auto to = summarize(&chosen);
    if (!from || !to) return false;
    const auto answer = ask(
        L"Already connected",
        L"Do you want to disconnect from " + from->title() + L" and connect to " + to->title() + L"?", kDoNotShowAgain);
    if (answer.verified) settings_set_show_switch_connection_alert(false);
    return answer.button == IDYES;
}

void show_account_alerts(APIServer& account) {
    for (const auto& alert : account.alerts_to_display()) {
        if (application_quitting) return;  // the dialog would close unread
        if (!alert->should_display()) continue;
        const bool is_warning = alert->type() == "warning";
        const bool silenced = tell(utf8_to_wstring(alert->title()), utf8_to_wstring(alert->content()),
                                   is_warning ? kDoNotShowAgain : nullptr);
        alert->set_displayed(current_time_value());
        alert->set_dismissed(!is_warning || silenced);
        account.note_alert_displayed(alert->id());
        account.save_configuration();
    }
}
