#include "gui/preferences/questions.h"

#include "gui/preferences/bypass_rule_change_window.h"
#include "gui/preferences/preferences_window.h"
#include "gui/winui/window.h"

int ask_in_preferences(winui::TaskDialog dialog) {
    dialog.owner = bypass_rule_change_window();
    if (!dialog.owner) dialog.owner = preferences_window();
    if (!dialog.owner) dialog.owner = winui::main_window();
    return winui::show_task_dialog(dialog).button;
}

bool ask_yes_no(const std::wstring& title, const std::wstring& content) {
    return ask_in_preferences({.title = title,
                               .content = content,
                               .common_buttons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON,
                               .default_button = IDNO}) == IDYES;
}

bool ask_ok_cancel(const std::wstring& title, const std::wstring& content) {
    return ask_in_preferences({.title = title,
                               .content = content,
                               .common_buttons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON,
                               .default_button = IDCANCEL}) == IDOK;
}
