#include "gui/preferences/child_dialog.h"

#include "gui/preferences/preferences_window.h"
#include "gui/winui/fonts.h"
#include "gui/winui/window.h"

namespace {

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;

}  // namespace

ChildDialog::ChildDialog(const wchar_t* class_name, WNDPROC procedure, const wchar_t* title, int width)
    : class_name_(class_name),
      window_(
          winui::create_window_or_report({class_name, procedure, title, kStyle, {width, 0}, preferences_window()})) {
    layout_.width = width;
}

// The owner is enabled first, or Windows would activate another program's window.
ChildDialog::~ChildDialog() {
    EnableWindow(preferences_window(), TRUE);
    ShowWindow(window_, SW_HIDE);
    layout_.destroy_all();
    winui::destroy_window(window_, class_name_);
}

winui::page_builder ChildDialog::start_page(int top, int bottom) {
    return {window_,
            {},
            {.heading_x = 10, .top = top, .bottom = bottom},
            layout_,
            commands_,
            winui::message_font(),
            winui::message_font()};
}

void ChildDialog::show(winui::page_builder& page) {
    const SIZE size = winui::outer_size({layout_.width, page.finish()}, kStyle);
    RECT owner{};
    GetWindowRect(preferences_window(), &owner);
    SetWindowPos(window_, nullptr, (owner.left + owner.right - size.cx) / 2, (owner.top + owner.bottom - size.cy) / 2,
                 size.cx, size.cy, SWP_NOZORDER);
    layout_.show_all();
    winui::bring_to_front(window_);
    EnableWindow(preferences_window(), FALSE);
}
