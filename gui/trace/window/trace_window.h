// The window of the connectivity trace. It exists while tracing is switched on, and shows and hides with the main one.
#pragma once

#include "common/win32.h"

// Opens the window when the setting is on; stops the trace and closes the window when it is off.
void sync_trace_window();

// Shows it, without activating it, when the main window can be seen, and hides it otherwise.
void show_trace_window(bool raise);

// The same, once the main window's present change is complete.
void post_show_trace_window();

void close_trace_window();

// Null while it is closed.
HWND trace_window();
