// Operations on a read-only rich edit that shows a long text.
#pragma once

#include "gui/winui/control.h"

namespace winui {

bool is_scrolled_to_bottom(control_ref edit);
void scroll_to_bottom(control_ref edit);

// Adds text at the end, and leaves the selection there.
void append_run(control_ref edit, const std::wstring& text, COLORREF color, bool bold);

// The context menu with "Copy" and "Select All".
void show_copy_menu(HWND owner, control_ref edit);

// Keeps the control from painting while it lives, and repaints it then.
class frozen_view {
public:
    explicit frozen_view(control_ref edit);
    frozen_view(const frozen_view&) = delete;
    frozen_view& operator=(const frozen_view&) = delete;
    ~frozen_view();

private:
    control_ref edit_;
    bool is_shown_;
};

}  // namespace winui
