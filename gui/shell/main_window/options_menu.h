// The options menu, which the tray icon, the options button and the window's system menu all offer.
#pragma once

#include "common/win32.h"
#include "gui/shell/main_window/main_command.h"

// At the cursor. The chosen command is sent to `owner`.
void popup_options_menu(HWND owner);

void append_options_to_system_menu();

// Carries out one of the menu's commands; false for any other.
bool run_options_command(unsigned command);

void appdelegate_update_configuration();
