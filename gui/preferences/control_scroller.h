// Scrolls all the controls of a window when its content is taller than its client area, so that a page of the
// preferences stays within reach on a short screen.
#pragma once

#include "common/win32.h"

class ControlScroller {
public:
    explicit ControlScroller(HWND window) : window_(window) {}

    // Pixels. The vertical scroll bar shows while the content is taller; the position is kept where it can be.
    void set_extent(int content_height, int client_height);

    // Moves the controls so that the content's row `offset` is at the top of the client area.
    void scroll_to(int offset);
    int offset() const { return offset_; }

    // Scrolls as little as brings the whole of a child into the client area, or its top when it is taller.
    void show(HWND child);

    // WM_VSCROLL and WM_MOUSEWHEEL; false for other messages.
    bool handle(UINT message, WPARAM wparam);

private:
    int line_height() const;

    HWND window_;
    int content_height_ = 0;
    int client_height_ = 0;
    int offset_ = 0;
};
