// The contents of the main window: the choice of server and connection, the connect button and the status.
// Main thread only.
#pragma once

#include "common/win32.h"

// While the main window is being created.
void connection_view_controller_init(HWND main_window);
void connection_view_controller_teardown();

// Brings the contents up to date.
void connection_view_controller_show_window();

// Every command of the main window that is not the options menu's or its button's.
void connection_view_controller_handle_command(HWND main_window, WPARAM wparam, LPARAM lparam);

// Rebuilds the server list, if it is on show.
void refresh_server_menu();
