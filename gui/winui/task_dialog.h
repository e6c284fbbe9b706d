// The program's one form of task dialog: its icon, a title that is also the main instruction, and a text.
#pragma once

#include <string>
#include <vector>

#include "common/win32.h"

#include <commctrl.h>

namespace winui {

struct TaskDialog {
    HWND owner;
    std::wstring title;
    std::wstring content;
    TASKDIALOG_COMMON_BUTTON_FLAGS common_buttons = TDCBF_OK_BUTTON;
    std::vector<TASKDIALOG_BUTTON> buttons;
    int default_button = 0;
    const wchar_t* verification = nullptr;  // the text of a check box
    bool is_warning = false;                // shows the warning sign in place of the icon
};

struct TaskDialogAnswer {
    int button = 0;  // 0 when the dialog could not be shown
    bool verified = false;
};

// Modal to the owner; messages are served meanwhile.
TaskDialogAnswer show_task_dialog(const TaskDialog& dialog);

}  // namespace winui
