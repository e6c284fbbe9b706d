// The icon in the notification area and the overlay on the taskbar button, which show whether the VPN is connected.
// Main thread only.
#pragma once

#include <string>

#include "common/win32.h"

// Adds the icon: at the launch, and when the taskbar has been restarted. From then on it follows the configuration.
void install_tray_icon();

// Brings icon, overlay and system menu up to date. A balloon that is showing stays.
void update_tray_icon();

void remove_tray_icon();

// The text is shortened when it has to be; the ending, which holds the message code, never is.
void show_tray_balloon(const wchar_t* title, const std::wstring& text, const std::wstring& ending);

// The message that brings the icon's mouse events to the main window.
UINT tray_event_message();
