// What all the program's windows share: their kind of class, their creation and sizing, and the main window.
#pragma once

#include "common/win32.h"

namespace winui {

// Null until the main window is being created; never cleared. Any thread may read it.
HWND main_window();
void set_main_window(HWND window);

// With the program's icon, the arrow cursor and the dialog background. A class that exists already is a success.
bool register_window_class(const wchar_t* name, WNDPROC procedure);

struct WindowDescription {
    const wchar_t* class_name;
    WNDPROC procedure;
    const wchar_t* title;
    DWORD style = WS_OVERLAPPEDWINDOW;
    SIZE client;  // DIP
    HWND owner = nullptr;
    void* parameter = nullptr;  // reaches WM_CREATE
};

// At the default position and not yet shown. The class must be registered; on failure GetLastError tells why.
HWND create_window(const WindowDescription& description);

// Registers the class too, and tells the user when either step fails.
HWND create_window_or_report(const WindowDescription& description);

// Destroys the window, forgets its handle and unregisters its class.
void destroy_window(HWND& window, const wchar_t* class_name);

// Pixels of a window of that style around a client area given in DIP.
SIZE outer_size(SIZE client, DWORD style);

// Answers WM_GETMINMAXINFO, given its lParam and the smallest client area in DIP.
void limit_minimum_size(LPARAM lparam, SIZE client, DWORD style);

// DefWindowProcW, and the colours that set_text_color has given to static controls.
LRESULT default_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void bring_to_front(HWND window);

}  // namespace winui
