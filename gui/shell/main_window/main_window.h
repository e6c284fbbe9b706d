// The main window: it carries the connection view and receives all that Windows has to tell the program.
#pragma once

inline constexpr wchar_t kMainWindowClass[] = L"LumrelWindowClass";

// Not yet shown. False after an error box.
bool create_main_window();

// Brings the window back from the notification area or the taskbar.
void show_main_window();

// Brings the window's contents up to date, without showing a window that is hidden.
void show_window();

bool is_main_window_hidden();

// For any thread. It does not wait behind an open box, as a job of the main queue would.
void end_message_loop();
