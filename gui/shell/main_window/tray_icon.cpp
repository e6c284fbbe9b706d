#include "gui/shell/main_window/tray_icon.h"

#include <span>

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/main_window/options_menu.h"
#include "gui/shell/main_window/taskbar_overlay.h"
#include "gui/winui/pictures.h"
#include "gui/winui/window.h"

#include <shellapi.h>

namespace {

std::optional<Observation> configuration_changes;

NOTIFYICONDATAW icon_record(UINT flags) {
    return {.cbSize = sizeof(NOTIFYICONDATAW), .hWnd = winui::main_window(), .uFlags = flags};
}

// The field must be zeroed.
void fill(std::span<wchar_t> field, std::wstring_view text) {
    text.copy(field.data(), field.size() - 1);
}

void show_icon(DWORD action) {
    if (application_quitting) return;
    append_options_to_system_menu();
    const bool connected = any_server_connected();
    show_taskbar_overlay(connected);

    const int resource = connected ? IDI_CONNECTED : IDI_PROGRAM;
    const winui::Icon icon = winui::load_icon(resource, GetSystemMetrics(SM_CXSMICON));
    NOTIFYICONDATAW record = icon_record(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    record.uCallbackMessage = tray_event_message();
    record.hIcon = icon ? icon.get() : LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource));
    GetWindowTextW(record.hWnd, record.szTip, static_cast<int>(std::size(record.szTip)));
    // At logon the taskbar may have been too busy to take the icon.
    if (!Shell_NotifyIconW(action, &record) && action == NIM_MODIFY) Shell_NotifyIconW(NIM_ADD, &record);
}

}  // namespace

void install_tray_icon() {
    remove_tray_icon();
    show_icon(NIM_ADD);
    configuration_changes.emplace(kConfigurationChanged,
                                  [](Notification) { dispatch_async(get_main_queue(), update_tray_icon); });
}

void update_tray_icon() {
    show_icon(NIM_MODIFY);
}

void remove_tray_icon() {
    configuration_changes.reset();
    NOTIFYICONDATAW record = icon_record(0);
    Shell_NotifyIconW(NIM_DELETE, &record);
}

void show_tray_balloon(const wchar_t* title, const std::wstring& text, const std::wstring& ending) {
    NOTIFYICONDATAW record = icon_record(NIF_INFO);
    record.dwInfoFlags = NIIF_WARNING;
    fill(record.szInfoTitle, title);
    fill(record.szInfo, text.substr(0, std::size(record.szInfo) - 1 - ending.size()) + ending);
    Shell_NotifyIconW(NIM_MODIFY, &record);
}

UINT tray_event_message() {
    static const UINT message = RegisterWindowMessageW(L"SystemTrayEvent");
    return message;
}
