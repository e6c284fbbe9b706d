// The window "Options", where the user changes the program's settings. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "common/win32.h"

// Each is empty when unknown.
struct AccountSummary {
    std::wstring name;
    std::wstring expiry;
    std::wstring warning;
};

// What the preferences need of the shell.
struct PreferencesHost {
    std::function<AccountSummary()> first_account;
    std::function<void()> refresh_server_menu;
    std::function<void()> sync_trace_window;
    std::function<void(bool uninstall)> reset_application;
};

// Creates the window when there is none.
void show_preferences_window(PreferencesHost host);

// Closes its change windows too.
void destroy_preferences_window();

// Null while the window is closed.
HWND preferences_window();

// Shows the stored settings again on the page that is open, if one is.
void refresh_preferences_page();

// After a key that has moved the focus: scrolls the focused control into view, when the page scrolls.
void show_preferences_focus();
