// The attention-focus button's caption and menu.
#pragma once

#include "gui/trace/window/focus_dialog.h"
#include "gui/trace/window/installed_apps.h"

std::wstring focus_button_caption(const std::string& focus, const InstalledApps& apps);

// Drops down from the anchor. The list is a copy, because its owner can go while the menu is open.
void show_focus_menu(HWND owner, HWND anchor, InstalledApps apps, const FocusCallback& on_choice);
