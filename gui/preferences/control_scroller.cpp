#include "gui/preferences/control_scroller.h"

#include <algorithm>
#include <vector>

#include "gui/winui/display_scale.h"

namespace {

constexpr int kLineDip = 20;
constexpr int kShownMarginDip = 8;
constexpr int kLinesPerWheelNotch = 3;

// Every child, also the tab strip: the whole content moves as one.
void move_children(HWND window, int dy) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (const HWND child : children) {
        RECT box;
        if (!GetWindowRect(child, &box)) continue;
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
        SetWindowPos(child, nullptr, box.left, box.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace

void ControlScroller::set_extent(int content_height, int client_height) {
    content_height_ = content_height;
    client_height_ = client_height;
    const SCROLLINFO bar{.cbSize = sizeof bar,
                         .fMask = SIF_RANGE | SIF_PAGE | SIF_POS,
                         .nMin = 0,
                         .nMax = std::max(content_height - 1, 0),
                         .nPage = static_cast<UINT>(std::max(client_height, 0)),
                         .nPos = offset_};
    SetScrollInfo(window_, SB_VERT, &bar, TRUE);  // shows or hides the bar, which resizes the client area
    scroll_to(offset_);
}

void ControlScroller::scroll_to(int offset) {
    offset = std::clamp(offset, 0, std::max(content_height_ - client_height_, 0));
    if (offset == offset_) return;
    move_children(window_, offset_ - offset);
    offset_ = offset;
    const SCROLLINFO bar{.cbSize = sizeof bar, .fMask = SIF_POS, .nPos = offset};
    SetScrollInfo(window_, SB_VERT, &bar, TRUE);
    InvalidateRect(window_, nullptr, TRUE);
}

bool ControlScroller::handle(UINT message, WPARAM wparam) {
    if (message == WM_MOUSEWHEEL) {
        // A notch is WHEEL_DELTA; a touchpad and a fine wheel send parts of one, which scroll by their share.
        scroll_to(offset_ - MulDiv(GET_WHEEL_DELTA_WPARAM(wparam), kLinesPerWheelNotch * line_height(), WHEEL_DELTA));
        return true;
    }
    if (message != WM_VSCROLL) return false;
    SCROLLINFO bar{.cbSize = sizeof bar, .fMask = SIF_TRACKPOS};
    GetScrollInfo(window_, SB_VERT, &bar);
    switch (LOWORD(wparam)) {
        case SB_LINEUP: scroll_to(offset_ - line_height()); break;
        case SB_LINEDOWN: scroll_to(offset_ + line_height()); break;
        case SB_PAGEUP: scroll_to(offset_ - client_height_); break;
        case SB_PAGEDOWN: scroll_to(offset_ + client_height_); break;
        case SB_TOP: scroll_to(0); break;
        case SB_BOTTOM: scroll_to(content_height_); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: scroll_to(bar.nTrackPos); break;
    }
    return true;
}

void ControlScroller::show(HWND child) {
    RECT box;
    if (!GetWindowRect(child, &box)) return;
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&box), 2);
    const int margin = scale_by_dpi(kShownMarginDip);
    int moved = std::max(box.bottom + margin - client_height_, 0L);
    moved = std::min(moved, static_cast<int>(box.top) - margin);  // the top wins
    scroll_to(offset_ + moved);
}

int ControlScroller::line_height() const {
    return scale_by_dpi(kLineDip);
}
