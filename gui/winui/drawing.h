// Owner-drawing in system colours and the message font. The device context is as it was when the drawing ends.
#pragma once

#include <string_view>

#include "gui/winui/fonts.h"

namespace winui {

class Drawing {
public:
    explicit Drawing(HDC context) : context_(context), saved_(SaveDC(context)) {
        SetBkMode(context, TRANSPARENT);
        SelectObject(context, message_font());
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    ~Drawing() { RestoreDC(context_, saved_); }

    void fill(const RECT& box, int system_color) const { FillRect(context_, &box, GetSysColorBrush(system_color)); }

    // One line of text, shown literally.
    void line(std::wstring_view text, RECT box, int system_color, UINT alignment) const {
        SetTextColor(context_, GetSysColor(system_color));
        DrawTextW(context_, text.data(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX | alignment);
    }

private:
    HDC context_;
    int saved_;
};

}  // namespace winui
