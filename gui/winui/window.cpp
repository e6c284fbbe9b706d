#include "gui/winui/window.h"

#include <atomic>

#include "gui/runtime/error_report.h"
#include "gui/winui/control.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/pictures.h"

namespace winui {
namespace {

std::atomic<HWND> main_window_handle = nullptr;

}  // namespace

HWND main_window() {
    return main_window_handle;
}

void set_main_window(HWND window) {
    main_window_handle = window;
}

bool register_window_class(const wchar_t* name, WNDPROC procedure) {
    const WNDCLASSW window_class{.style = CS_HREDRAW | CS_VREDRAW,
                                 .lpfnWndProc = procedure,
                                 .hInstance = GetModuleHandleW(nullptr),
                                 .hIcon = program_icon(),
                                 .hCursor = LoadCursorW(nullptr, IDC_ARROW),
                                 .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                                 .lpszClassName = name};
    return RegisterClassW(&window_class) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND create_window(const WindowDescription& description) {
    const SIZE size = outer_size(description.client, description.style);
    return CreateWindowExW(0, description.class_name, description.title, description.style, CW_USEDEFAULT,
                           CW_USEDEFAULT, size.cx, size.cy, description.owner, nullptr, GetModuleHandleW(nullptr),
                           description.parameter);
}

HWND create_window_or_report(const WindowDescription& description) {
    if (!register_window_class(description.class_name, description.procedure)) {
        show_error_box(L"Failed to register window class\n\nCode V34A52");
        return nullptr;
    }
    const HWND window = create_window(description);
    if (!window) show_error_box(L"No window: %d\n\nCode V34A52", GetLastError());
    return window;
}

void destroy_window(HWND& window, const wchar_t* class_name) {
    if (!window) return;
    DestroyWindow(window);
    window = nullptr;
    UnregisterClassW(class_name, GetModuleHandleW(nullptr));
}

SIZE outer_size(SIZE client, DWORD style) {
    RECT frame{0, 0, scale_by_dpi(client.cx), scale_by_dpi(client.cy)};
    AdjustWindowRect(&frame, style, FALSE);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void limit_minimum_size(LPARAM lparam, SIZE client, DWORD style) {
    const SIZE size = outer_size(client, style);
    reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {size.cx, size.cy};
}

LRESULT default_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CTLCOLORSTATIC) {
        const LRESULT brush =
            handle_ctlcolor_static(window, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
        if (brush) return brush;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void bring_to_front(HWND window) {
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
}

}  // namespace winui
