#include "gui/preferences/sign_in/hyperlink.h"

#include <commctrl.h>
#include <windowsx.h>

#include "gui/winui/fonts.h"

namespace {

constexpr COLORREF kLinkColor = RGB(90, 90, 90);

// Owned by the control, until its last message.
struct LinkFonts {
    HFONT plain;
    winui::Font underlined;
};

// The capture is how the control learns that the pointer has left.
void follow_pointer(winui::control_ref label, const LinkFonts& fonts, POINT pointer) {
    RECT area;
    GetClientRect(label, &area);
    if (GetCapture() != label) {
        label.send(WM_SETFONT, fonts.underlined.get(), TRUE);
        SetCapture(label);
    } else if (!PtInRect(&area, pointer)) {
        ReleaseCapture();
    }
}

LRESULT CALLBACK hyperlink_window_proc(HWND label, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                       DWORD_PTR data) noexcept {
    const auto* fonts = reinterpret_cast<const LinkFonts*>(data);
    switch (message) {
        case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_HAND)); return TRUE;
        case WM_MOUSEMOVE: follow_pointer(label, *fonts, {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}); break;
        case WM_CAPTURECHANGED: SetWindowFont(label, fonts->plain, TRUE); break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(label, hyperlink_window_proc, id);
            delete fonts;
            break;
    }
    return DefSubclassProc(label, message, wparam, lparam);
}

}  // namespace

void make_hyperlink(winui::control_ref label) {
    const HFONT plain = GetWindowFont(label);
    LOGFONTW description{};
    GetObjectW(plain, sizeof description, &description);
    description.lfUnderline = TRUE;
    auto fonts = std::make_unique<LinkFonts>(LinkFonts{plain, winui::Font(CreateFontIndirectW(&description))});
    if (SetWindowSubclass(label, hyperlink_window_proc, 0, reinterpret_cast<DWORD_PTR>(fonts.get()))) fonts.release();
    winui::set_text_color(label, kLinkColor);
}
