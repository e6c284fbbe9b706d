#include "gui/shell/log/log_view.h"

#include <commdlg.h>
#include <richedit.h>

#include "gui/winui/fonts.h"
#include "gui/winui/rich_edit.h"

namespace {

constexpr LONG kToTheEnd = -1;
constexpr LONG kAnchorLength = 63;
constexpr UINT kUtf16 = 1200;

// A selection of everything stays one when the text grows.
CHARRANGE lasting_selection(winui::control_ref edit) {
    CHARRANGE selection{};
    edit.send(EM_EXGETSEL, 0, &selection);
    const GETTEXTLENGTHEX how{GTL_PRECISE | GTL_NUMCHARS, kUtf16};
    if (selection.cpMin == 0 && selection.cpMax > 0 && selection.cpMax >= edit.send(EM_GETTEXTLENGTHEX, &how)) {
        selection.cpMax = kToTheEnd;
    }
    return selection;
}

// The position of the hit, or -1.
LONG find_text(winui::control_ref edit, const wchar_t* text, CHARRANGE range, WPARAM direction) {
    FINDTEXTEXW search{.chrg = range, .lpstrText = text};
    return static_cast<LONG>(edit.send(EM_FINDTEXTEXW, direction | FR_MATCHCASE, &search));
}

}  // namespace

LogView::LogView(winui::control_ref rich_edit) : edit_(rich_edit) {
    edit_.send(WM_SETFONT, winui::monospace_font(), FALSE);
    edit_.send(EM_SETREADONLY, TRUE);
    edit_.send(EM_SHOWSCROLLBAR, SB_VERT, TRUE);
    edit_.send(EM_SETEVENTMASK, 0, ENM_SCROLL | ENM_SCROLLEVENTS | ENM_KEYEVENTS);
}

void LogView::set_text(const std::wstring& text, bool follow) {
    const CHARRANGE selection = lasting_selection(edit_);
    const ScrollAnchor anchor = follow ? ScrollAnchor{} : capture_scroll_anchor();
    ++own_scrolls_;
    edit_.set_text(text);
    edit_.send(EM_EXSETSEL, 0, &selection);
    follow ? scroll_to_bottom() : restore_scroll_anchor(anchor);
    --own_scrolls_;
}

void LogView::scroll_to_bottom() {
    ++own_scrolls_;
    winui::scroll_to_bottom(edit_);
    --own_scrolls_;
}

bool LogView::is_at_bottom() const {
    return winui::is_scrolled_to_bottom(edit_);
}

void LogView::show_context_menu(HWND owner) const {
    winui::show_copy_menu(owner, edit_);
}

LogView::ScrollAnchor LogView::capture_scroll_anchor() const {
    const LRESULT first_visible = edit_.send(EM_GETFIRSTVISIBLELINE);
    const auto top = static_cast<LONG>(edit_.send(EM_LINEINDEX, first_visible));
    const LONG line_start = find_text(edit_, L"\r", {top, 0}, 0) + 1;
    wchar_t text[kAnchorLength + 1] = {};
    const TEXTRANGEW range{{line_start, line_start + kAnchorLength}, text};
    edit_.send(EM_GETTEXTRANGE, 0, &range);
    return {text, first_visible - edit_.send(EM_EXLINEFROMCHAR, 0, line_start)};
}

void LogView::restore_scroll_anchor(const ScrollAnchor& anchor) const {
    if (anchor.text.empty()) return;
    const LONG found = find_text(edit_, anchor.text.c_str(), {0, kToTheEnd}, FR_DOWN);
    if (found < 0) {
        edit_.send(WM_VSCROLL, SB_TOP);  // the line has left the log's ring
        return;
    }
    const LRESULT line = edit_.send(EM_EXLINEFROMCHAR, 0, found) + anchor.line_offset;
    edit_.send(EM_LINESCROLL, 0, line - edit_.send(EM_GETFIRSTVISIBLELINE));
}
