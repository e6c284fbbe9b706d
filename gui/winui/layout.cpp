#include "gui/winui/layout.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "gui/winui/control.h"
#include "gui/winui/display_scale.h"

namespace winui {
namespace {

struct Extent {
    int start;
    int length;
};

// Along one axis: anchored at the far edge alone a control moves with it, anchored at both it stretches.
Extent follow(int from, int to, bool near_edge, bool far_edge, int growth) {
    return {scale_by_dpi(from) + (far_edge && !near_edge ? growth : 0),
            scale_by_dpi(to - from) + (far_edge && near_edge ? growth : 0)};
}

}  // namespace

void layout::add_child(HWND window, bool hidden, RECT design) {
    if (window) children_.push_back({window, hidden, design, {}});
}

void layout::set_anchor(HWND window, anchors anchored) {
    const auto child = std::ranges::find(children_, window, &layout_child::window);
    if (child != children_.end()) child->anchored = anchored;
}

void layout::relayout(int client_width, int client_height) const {
    const int wider = client_width - scale_by_dpi(width);
    const int taller = client_height - scale_by_dpi(min_height());
    for (const auto& [window, hidden, design, anchored] : children_) {
        if (!anchored.right && !anchored.bottom) continue;
        const Extent x = follow(design.left, design.right, anchored.left, anchored.right, wider);
        const Extent y = follow(design.top, design.bottom, anchored.top, anchored.bottom, taller);
        SetWindowPos(window, nullptr, origin.x + x.start, origin.y + y.start, x.length, y.length, SWP_NOZORDER);
    }
}

void layout::relayout(HWND parent) const {
    RECT client;
    if (GetClientRect(parent, &client)) relayout(client.right, client.bottom);
}

int layout::min_height() const {
    return std::max(content_height, reserved_height);
}

void layout::show_all() const {
    for (const layout_child& child : children_) {
        if (!child.hidden) ShowWindow(child.window, SW_SHOW);
    }
}

void layout::hide_all() const {
    for (const layout_child& child : children_) ShowWindow(child.window, SW_HIDE);
}

void layout::destroy_all() {
    for (const layout_child& child : std::exchange(children_, {})) {
        clear_text_color(child.window);
        DestroyWindow(child.window);
    }
    background = nullptr;
    if (tooltip_) DestroyWindow(std::exchange(tooltip_, nullptr));
}

HWND layout::tooltip_window(HWND parent) {
    if (!tooltip_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    }
    return tooltip_;
}

void layout::add_tooltip(HWND parent, HWND control, const wchar_t* text) {
    TOOLINFOW tool{.cbSize = sizeof tool,
                   .uFlags = TTF_IDISHWND | TTF_SUBCLASS,
                   .hwnd = parent,
                   .uId = reinterpret_cast<UINT_PTR>(control),
                   .lpszText = const_cast<wchar_t*>(text)};
    control_ref(tooltip_window(parent)).send(TTM_ADDTOOLW, 0, &tool);
}

}  // namespace winui
