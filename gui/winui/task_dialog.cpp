#include "gui/winui/task_dialog.h"

#include "gui/winui/pictures.h"

namespace winui {

TaskDialogAnswer show_task_dialog(const TaskDialog& dialog) {
    TASKDIALOGCONFIG config{sizeof config};
    config.hwndParent = dialog.owner;
    config.dwFlags = TDF_USE_HICON_MAIN | TDF_SIZE_TO_CONTENT;
    config.dwCommonButtons = dialog.common_buttons;
    config.pszWindowTitle = config.pszMainInstruction = dialog.title.c_str();
    config.hMainIcon = program_icon();
    if (dialog.is_warning) {
        config.dwFlags = TDF_SIZE_TO_CONTENT;
        config.pszMainIcon = TD_WARNING_ICON;
    }
    config.pszContent = dialog.content.c_str();
    config.cButtons = static_cast<UINT>(dialog.buttons.size());
    config.pButtons = dialog.buttons.data();
    config.nDefaultButton = dialog.default_button;
    config.pszVerificationText = dialog.verification;

    int button = 0;
    BOOL verified = FALSE;
    if (FAILED(TaskDialogIndirect(&config, &button, nullptr, &verified))) return {};
    return {button, verified != FALSE};
}

}  // namespace winui
