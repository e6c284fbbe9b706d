// The preferences' task dialogs. One that cannot be shown counts as declined.
#pragma once

#include "gui/winui/task_dialog.h"

// The pressed button. The dialog belongs to the frontmost of the preferences' windows, whatever its `owner` says.
int ask_in_preferences(winui::TaskDialog dialog);

// The default is No, and Cancel.
bool ask_yes_no(const std::wstring& title, const std::wstring& content);
bool ask_ok_cancel(const std::wstring& title, const std::wstring& content);
