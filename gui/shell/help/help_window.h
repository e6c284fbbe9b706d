// The window "Help", which explains the message codes. Main thread only.
#pragma once

#include "common/win32.h"

// Creates the window when there is none.
void show_message_help_window();
void close_message_help_window();

// For the message loop's keyboard handling; null while the window is closed.
HWND message_help_window();
