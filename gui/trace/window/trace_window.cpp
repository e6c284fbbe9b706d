#include "gui/trace/window/trace_window.h"

#include <utility>

#include "gui/runtime/logger.h"
#include "gui/settings/program_settings.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/window/focus_dialog.h"
#include "gui/trace/window/placement.h"
#include "gui/trace/window/trace_display.h"
#include "gui/winui/rich_edit.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kClassName[] = L"lumrel_trace_window_class";
constexpr DWORD kStyle = WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr SIZE kSmallest{640, 240};
constexpr UINT kFollowMainWindowMessage = WM_APP + 1;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
constexpr WPARAM kSystemCommandBits = 0xFFF0;

HWND window_handle = nullptr;
std::unique_ptr<TraceDisplay> display;
bool is_placed = false;

void save_position() {
    if (is_placed) save_trace_window_position(window_handle);
}

// A rich edit keeps the Tab key for itself and asks the window to move the focus.
bool tab_out_of_view(const TracePage& page, bool backwards) {
    if (GetFocus() != page.trace_view && GetFocus() != page.analysis_view) return false;
    SetFocus(backwards ? page.export_button : page.start_stop);
    return true;
}

// False for a message that is left to Windows.
bool route_to_display(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const TracePage& page = display->page;
    switch (message) {
        case WM_SIZE:
            if (wparam != SIZE_MINIMIZED) display->resized();
            return true;
        case WM_NEXTDLGCTL: return LOWORD(lparam) == 0 && tab_out_of_view(page, wparam != 0);
        case WM_CONTEXTMENU:
            winui::show_copy_menu(window, display->analysis.is_in_front() ? page.analysis_view : page.trace_view);
            return true;
        case WM_COMMAND: page.commands.dispatch_command(wparam, lparam); return true;
        case WM_TIMER: display->refresh(); return true;
        case TraceDisplay::kDeferredMessage: display->run_deferred(); return true;
        case kFollowMainWindowMessage: show_trace_window(false); return true;
        default: return false;
    }
}

LRESULT CALLBACK trace_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_CREATE:
            display = std::make_unique<TraceDisplay>(window);
            SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
            return 0;
        case WM_DESTROY: KillTimer(window, kRefreshTimer); break;
        case WM_CLOSE: return 0;  // only the setting closes it
        case WM_SYSCOMMAND:
            if ((wparam & kSystemCommandBits) == SC_CLOSE) return 0;
            break;
        case WM_GETMINMAXINFO: winui::limit_minimum_size(lparam, kSmallest, kStyle); return 0;
        case WM_EXITSIZEMOVE: save_position(); break;
        default:
            if (display && route_to_display(window, message, wparam, lparam)) return 0;
    }
    return winui::default_window_proc(window, message, wparam, lparam);
}

void create_trace_window() {
    if (!winui::register_window_class(kClassName, trace_window_proc)) {
        return Logger::print(L"Trace window class not registered: error code %d", GetLastError());
    }
    is_placed = false;
    window_handle = winui::create_window(
        {kClassName, trace_window_proc, L"Trace connectivity", kStyle, TracePage::kSize, winui::main_window()});
    if (!window_handle) Logger::print(L"Trace window not created: error code %d", GetLastError());
}

}  // namespace

void sync_trace_window() {
    if (settings_get_trace_connectivity()) {
        if (!window_handle) create_trace_window();
        show_trace_window(false);
    } else if (window_handle) {
        connectivity_trace::stop();
        close_trace_window();
    }
}

void show_trace_window(bool raise) {
    if (!window_handle || !display) return;
    if (!IsWindowVisible(winui::main_window()) || IsIconic(winui::main_window())) {
        ShowWindow(window_handle, SW_HIDE);
        return;
    }
    if (IsWindowVisible(window_handle) && !raise) return;

    if (!std::exchange(is_placed, true)) place_trace_window(window_handle);
    ShowWindow(window_handle, SW_SHOWNOACTIVATE);
    if (raise) SetWindowPos(window_handle, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    display->refresh();
}

void post_show_trace_window() {
    if (window_handle) PostMessageW(window_handle, kFollowMainWindowMessage, 0, 0);
}

void close_trace_window() {
    if (!window_handle) return;
    close_focus_window();
    save_position();
    ShowWindow(window_handle, SW_HIDE);
    display.reset();
    DestroyWindow(std::exchange(window_handle, nullptr));
}

HWND trace_window() {
    return window_handle;
}

TraceDisplay* trace_display() {
    return display.get();
}
