// The overlay on the main window's taskbar button while the VPN is connected. Windows takes it only once the button
// exists, which the taskbar tells with the message "TaskbarButtonCreated", again after Explorer restarts; until then
// the overlay is only remembered. Main thread only.
#pragma once

#include "common/win32.h"

UINT taskbar_button_created_message();

// When the main window is created: an elevated program would not receive the message otherwise.
void accept_taskbar_button_messages(HWND window);

// The taskbar has made the button: the overlay is put on it.
void taskbar_button_created();

void show_taskbar_overlay(bool connected);
