// The dialog in which the user types or picks the program or folder of the attention focus.
#pragma once

#include <functional>
#include <string>

#include "common/win32.h"

using FocusCallback = std::function<void(const std::string& focus)>;

// The owner is disabled while it is open. The callback comes after it has closed, and not when it is cancelled.
void create_focus_window(HWND owner, const std::string& focus, FocusCallback on_choice);

void close_focus_window();

// Null while it is closed.
HWND trace_focus_window();
