// A child control by its handle, and the text colour of static controls.
#pragma once

#include <string>

#include "common/win32.h"

namespace winui {

// Null when the control could not be created; every operation then does nothing.
class control_ref {
public:
    control_ref(HWND handle = nullptr) : handle_(handle) {}

    operator HWND() const { return handle_; }

    void enable(bool enabled) const;
    void show(bool shown) const;
    void set_check(bool checked) const;
    bool checked() const;
    void set_text(const std::wstring& text) const;
    std::wstring text() const;

    // Leaves an equal text alone, so that a periodic refresh does not flicker.
    void update_text(const std::wstring& text) const;

    // SendMessageW with numbers, handles or pointers as the parameters.
    template <typename First = WPARAM, typename Second = LPARAM>
    LRESULT send(UINT message, First wparam = {}, Second lparam = {}) const {
        return SendMessageW(handle_, message, (WPARAM)wparam, (LPARAM)lparam);
    }

private:
    HWND handle_;
};

using checkbox = control_ref;

void set_text_color(HWND control, COLORREF color);
void clear_text_color(HWND control);

// The answer to WM_CTLCOLORSTATIC for a control with a colour, and 0 for any other.
LRESULT handle_ctlcolor_static(HWND window, HDC context, HWND control);

}  // namespace winui
