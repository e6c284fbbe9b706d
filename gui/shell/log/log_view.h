// The rich edit that shows the log: replaces its text without losing the reader's place or selection.
#pragma once

#include "gui/winui/control.h"

class LogView {
public:
    LogView() = default;
    explicit LogView(winui::control_ref rich_edit);

    HWND handle() const { return edit_; }

    void set_text(const std::wstring& text, bool follow);
    void scroll_to_bottom();
    bool is_at_bottom() const;

    // While this holds, the control's scroll notifications are not the user's doing.
    bool is_scrolling_itself() const { return own_scrolls_ > 0; }

    void show_context_menu(HWND owner) const;

private:
    struct ScrollAnchor {
        std::wstring text;  // the start of the log line at the top, which its time stamp makes unique
        LRESULT line_offset = 0;
    };

    ScrollAnchor capture_scroll_anchor() const;
    void restore_scroll_anchor(const ScrollAnchor& anchor) const;

    winui::control_ref edit_;
    int own_scrolls_ = 0;
};
