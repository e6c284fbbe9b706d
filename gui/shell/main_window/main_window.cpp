#include "gui/shell/main_window/main_window.h"

#include "gui/connection/clock_watch.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/connection/connection_host.h"
#include "gui/runtime/product.h"
#include "gui/shell/application/leftovers.h"
#include "gui/shell/connection_view/connection_view_controller.h"
#include "gui/shell/main_window/main_queue.h"
#include "gui/shell/main_window/options_menu.h"
#include "gui/shell/main_window/taskbar_overlay.h"
#include "gui/shell/main_window/tray_icon.h"
#include "gui/shell/main_window/window_position.h"
#include "gui/trace/window/trace_window.h"
#include "gui/winui/hot_key_manager.h"
#include "gui/winui/window.h"

namespace {

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr SIZE kFirstSize{300, 365};
constexpr UINT kEndLoopMessage = WM_APP;
constexpr WPARAM kFirstSystemCommand = 0xF000;

UINT taskbar_created_message() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void created(HWND window) {
    winui::set_main_window(window);
    // Run as an administrator, the program hears of a restarted Explorer only when it lets the message in.
    ChangeWindowMessageFilterEx(window, taskbar_created_message(), MSGFLT_ALLOW, nullptr);
    accept_taskbar_button_messages(window);
    connection_view_controller_init(window);
    SetWindowTextW(window, get_product_title().c_str());
    connection_view_controller_show_window();
}

void run_command(HWND window, WPARAM wparam, LPARAM lparam) {
    if (LOWORD(wparam) == kOptionsButtonCommand) return popup_options_menu(window);
    if (!run_options_command(LOWORD(wparam))) connection_view_controller_handle_command(window, wparam, lparam);
}

// The user's network settings go back first: Windows may not leave time for more.
void session_may_end() {
    reload_saved_network_settings();
    session_ending = true;
    ConnectionDispatcher& dispatcher = *ConnectionDispatcher::instance();
    if (!dispatcher.all_idle() && dispatcher.has_active_connection()) dispatcher.collect_all(true);
}

void session_decided(bool ends) {
    if (!ends) session_ending = false;
    ConnectionDispatcher::instance()->host_going_down();
}

void power_changed(WPARAM event) {
    if (event == PBT_APMSUSPEND) ConnectionDispatcher::instance()->host_will_sleep();
    if (event == PBT_APMRESUMEAUTOMATIC) ConnectionDispatcher::instance()->host_woke_up();
}

void tray_event(HWND window, LPARAM mouse_message) {
    if (mouse_message == WM_LBUTTONUP) show_main_window();
    if (mouse_message == WM_RBUTTONUP) popup_options_menu(window);
}

LRESULT route_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE: created(window); return 0;
        case WM_CLOSE: ShowWindow(window, SW_HIDE); return 0;  // the program goes on in the notification area
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case kEndLoopMessage:
            if (application_quitting) PostQuitMessage(0);
            return 0;
        case WM_COMMAND: run_command(window, wparam, lparam); return 0;
        case WM_SYSCOMMAND:
            if (wparam >= kFirstSystemCommand) break;
            run_command(window, wparam, 0);
            return 0;
        case WM_HOTKEY: HotKeyManager::instance().handle_hot_key_message(wparam); return 0;
        case WM_QUERYENDSESSION: session_may_end(); return TRUE;
        case WM_ENDSESSION: session_decided(wparam != FALSE); return 0;
        case WM_POWERBROADCAST: power_changed(wparam); break;
        case WM_TIMECHANGE: handle_system_time_change(); break;
        case WM_WINDOWPOSCHANGED: post_show_trace_window(); break;
        case WM_EXITSIZEMOVE: save_window_position(); break;
        default:
            if (message == tray_event_message()) tray_event(window, lparam);
            if (message == main_queue_message()) run_main_queue_job(wparam);
            if (message == taskbar_created_message()) install_tray_icon();
            if (message == taskbar_button_created_message()) taskbar_button_created();
    }
    return winui::default_window_proc(window, message, wparam, lparam);
}

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    try {
        return route_message(window, message, wparam, lparam);
    } catch (const std::exception& failure) {
        OutputDebugStringA(("Caught exception: " + std::string(failure.what()) + "\n").c_str());
        std::abort();
    }
}

}  // namespace

bool create_main_window() {
    return winui::create_window_or_report({kMainWindowClass, main_window_proc, kProductName, kStyle, kFirstSize}) !=
           nullptr;
}

void show_main_window() {
    winui::bring_to_front(winui::main_window());
    InvalidateRect(winui::main_window(), nullptr, TRUE);
    show_window();
    show_trace_window(true);
}

void show_window() {
    dispatch_async(get_main_queue(), update_tray_icon);
    connection_view_controller_show_window();
}

bool is_main_window_hidden() {
    return !IsWindowVisible(winui::main_window());
}

void end_message_loop() {
    PostMessageW(winui::main_window(), kEndLoopMessage, 0, 0);
}
