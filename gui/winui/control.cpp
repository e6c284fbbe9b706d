#include "gui/winui/control.h"

namespace winui {
namespace {

// Holds the colour plus one, so that black differs from no colour.
constexpr wchar_t kTextColorProperty[] = L"winui.text_color";

}  // namespace

void control_ref::enable(bool enabled) const {
    EnableWindow(handle_, enabled);
}

void control_ref::show(bool shown) const {
    ShowWindow(handle_, shown ? SW_SHOW : SW_HIDE);
}

void control_ref::set_check(bool checked) const {
    send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool control_ref::checked() const {
    return send(BM_GETSTATE) & BST_CHECKED;
}

void control_ref::set_text(const std::wstring& text) const {
    SetWindowTextW(handle_, text.c_str());
}

std::wstring control_ref::text() const {
    std::wstring text(GetWindowTextLengthW(handle_), L'\0');
    text.resize(GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()) + 1));
    return text;
}

void control_ref::update_text(const std::wstring& new_text) const {
    if (text() != new_text) set_text(new_text);
}

void set_text_color(HWND control, COLORREF color) {
    if (control) SetPropW(control, kTextColorProperty, ULongToHandle(color + 1));
}

void clear_text_color(HWND control) {
    if (control) RemovePropW(control, kTextColorProperty);
}

LRESULT handle_ctlcolor_static(HWND window, HDC context, HWND control) {
    const ULONG stored = HandleToULong(GetPropW(control, kTextColorProperty));
    if (stored == 0) return 0;
    const LRESULT brush =
        DefWindowProcW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(control));
    SetTextColor(context, stored - 1);
    return brush;
}

}  // namespace winui
