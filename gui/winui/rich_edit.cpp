#include "gui/winui/rich_edit.h"

#include <richedit.h>

#include "gui/winui/display_scale.h"
#include "gui/winui/popup_menu.h"

namespace winui {
namespace {

constexpr int kBottomTolerance = 4;
constexpr CHARRANGE kEverything{0, -1};
constexpr CHARRANGE kTheEnd{-1, -1};

}  // namespace

bool is_scrolled_to_bottom(control_ref edit) {
    SCROLLINFO bar{sizeof bar, SIF_POS | SIF_PAGE | SIF_RANGE};
    if (!GetScrollInfo(edit, SB_VERT, &bar) || bar.nPage == 0) return true;
    return bar.nPos + static_cast<int>(bar.nPage) >= bar.nMax - scale_by_dpi(kBottomTolerance);
}

// SB_BOTTOM alone stops short while the control is still laying out a new text.
void scroll_to_bottom(control_ref edit) {
    edit.send(WM_VSCROLL, SB_BOTTOM);
    edit.send(EM_LINESCROLL, 0, edit.send(EM_GETLINECOUNT));
    edit.send(WM_VSCROLL, SB_BOTTOM);
}

void append_run(control_ref edit, const std::wstring& text, COLORREF color, bool bold) {
    const CHARFORMATW format{.cbSize = sizeof format,
                             .dwMask = CFM_COLOR | CFM_BOLD,
                             .dwEffects = bold ? DWORD{CFE_BOLD} : 0,
                             .crTextColor = color};
    edit.send(EM_EXSETSEL, 0, &kTheEnd);
    edit.send(EM_SETCHARFORMAT, SCF_SELECTION, &format);
    edit.send(EM_REPLACESEL, FALSE, text.c_str());
}

void show_copy_menu(HWND owner, control_ref edit) {
    const auto chosen = choose_at_cursor(owner, {L"&Copy\tCtrl+C", L"Select All\tCtrl+A"});
    if (chosen == 0) edit.send(WM_COPY);
    if (chosen == 1) edit.send(EM_EXSETSEL, 0, &kEverything);
}

// WM_SETREDRAW works through the visible style, so it would bring a hidden control to light.
frozen_view::frozen_view(control_ref edit) : edit_(edit), is_shown_(GetWindowLongW(edit, GWL_STYLE) & WS_VISIBLE) {
    if (is_shown_) edit_.send(WM_SETREDRAW, FALSE);
}

frozen_view::~frozen_view() {
    if (!is_shown_) return;
    edit_.send(WM_SETREDRAW, TRUE);
    RedrawWindow(edit_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

}  // namespace winui
