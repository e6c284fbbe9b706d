#include "gui/shell/main_window/options_menu.h"

#include "gui/preferences/preferences_window.h"
#include "gui/runtime/logger.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/accounts/logout.h"
#include "gui/shell/application/quit.h"
#include "gui/shell/application/updater.h"
#include "gui/shell/connection_view/connection_view_controller.h"
#include "gui/shell/help/help_window.h"
#include "gui/shell/log/log_window.h"
#include "gui/trace/window/trace_window.h"
#include "gui/winui/popup_menu.h"
#include "gui/winui/window.h"

namespace {

void append_options_menu_items(HMENU menu) {
    const UINT with_account = any_account_in_use() ? MF_STRING : MF_GRAYED;
    AppendMenuW(menu, with_account, kLogOutCommand, L"Log out");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kPreferencesCommand, L"Preferences...\tCtrl+,");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kHelpCommand, L"Help...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kViewLogCommand, L"View &log\tCtrl+L");
    AppendMenuW(menu, with_account, kUpdateConfigurationCommand, L"&Update configuration\tCtrl+U");
    AppendMenuW(menu, MF_STRING, kCheckUpdateCommand, L"Update this app");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kQuitCommand, L"&Quit");
}

PreferencesHost preferences_host() {
    return {.first_account =
                [] {
                    return AccountSummary{account_display_name(), account_expiry_text(), account_warning_text()};
                },
            .refresh_server_menu = refresh_server_menu,
            .sync_trace_window = sync_trace_window,
            .reset_application = appdelegate_reset_application};
}

}  // namespace

void popup_options_menu(HWND owner) {
    const winui::Menu menu(CreatePopupMenu());
    if (!menu) return Logger::print(L"Could not create the options menu: error %d", GetLastError());
    append_options_menu_items(menu.get());
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without these two calls around it, a tray icon's menu stays open when the user clicks elsewhere.
    SetForegroundWindow(owner);
    TrackPopupMenu(menu.get(), TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);
}

// Once the items are there they are only enabled and greyed, since the menu may be open.
void append_options_to_system_menu() {
    const HMENU menu = GetSystemMenu(winui::main_window(), FALSE);
    if (GetMenuState(menu, kQuitCommand, MF_BYCOMMAND) == UINT_MAX) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        append_options_menu_items(menu);
    }
    for (const MainCommand command : {kLogOutCommand, kUpdateConfigurationCommand}) {
        EnableMenuItem(menu, command, any_account_in_use() ? MF_ENABLED : MF_GRAYED);
    }
}

bool run_options_command(unsigned command) {
    switch (command) {
        case kPreferencesCommand: show_preferences_window(preferences_host()); return true;
        case kViewLogCommand: show_log_window(collect_provider_shares); return true;
        case kUpdateConfigurationCommand: appdelegate_update_configuration(); return true;
        case kCheckUpdateCommand: check_update_with_ui(); return true;
        case kQuitCommand: appdelegate_quit(); return true;
        case kLogOutCommand: log_out_account(AccountsList::instance().first()); return true;
        case kHelpCommand: show_message_help_window(); return true;
        default: return false;
    }
}

void appdelegate_update_configuration() {
    for (const Account& account : AccountsList::instance().snapshot()) account->update_configuration();
}
