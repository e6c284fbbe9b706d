#include "gui/winui/page_builder.h"

#include <algorithm>
#include <utility>

#include "gui/winui/display_scale.h"

namespace winui {
namespace {

constexpr int kHeadingWidth = 300;

}  // namespace

page_builder::page_builder(HWND parent, POINT origin, const page_metrics& metrics, layout& page_layout,
                           command_map& commands, HFONT font, HFONT heading_font)
    : parent_(parent),
      metrics_(metrics),
      layout_(page_layout),
      commands_(commands),
      font_(font),
      heading_font_(heading_font),
      y_(metrics.top) {
    layout_.origin = origin;
}

void page_builder::add_row(int height, const std::function<void(row&)>& fill, bool hidden) {
    row new_row(*this, height, hidden);
    fill(new_row);
    y_ += height;
}

void page_builder::add_heading(const std::wstring& text) {
    if (!std::exchange(first_heading_, false)) y_ += metrics_.heading_space;
    create_control({.window_class = L"STATIC",
                    .text = text,
                    .box = {metrics_.heading_x, y_, kHeadingWidth, metrics_.heading_height},
                    .font = heading_font_});
    y_ += metrics_.heading_height;
}

checkbox page_builder::add_check(int x, const std::wstring& text, bool checked, check_handler on_change,
                                 const check_opts& options) {
    const Box box{x, y_, options.width ? options.width : metrics_.check_width,
                  options.multiline ? metrics_.multiline_check_height : metrics_.check_height};
    y_ += metrics_.check_advance - metrics_.check_height + box.height;
    return make_check(box, text, checked, std::move(on_change), options);
}

int page_builder::finish() {
    layout_.content_height = max_bottom_ + metrics_.bottom;
    return layout_.content_height;
}

control_ref page_builder::create_control(const Control& control) {
    const auto [x, y, width, height] = control.box;
    const control_ref created =
        CreateWindowExW(control.extended_style, control.window_class, control.text.c_str(), WS_CHILD | control.style,
                        layout_.origin.x + scale_by_dpi(x), layout_.origin.y + scale_by_dpi(y), scale_by_dpi(width),
                        scale_by_dpi(height), parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (created && control.font) created.send(WM_SETFONT, control.font, FALSE);
    layout_.add_child(created, control.hidden, {x, y, x + width, y + height});
    max_bottom_ = std::max(max_bottom_, y + (control.extent >= 0 ? control.extent : height));
    return created;
}

checkbox page_builder::make_check(Box box, const std::wstring& text, bool checked, check_handler on_change,
                                  const check_opts& options) {
    const DWORD style = WS_TABSTOP | BS_AUTOCHECKBOX | (options.multiline ? BS_MULTILINE : 0);
    const checkbox check = create_control(
        {.window_class = L"button", .text = text, .style = style, .box = box, .font = font_, .hidden = options.hidden});
    if (!check) return check;

    check.set_check(checked);
    check.enable(options.enabled);
    if (options.tooltip) layout_.add_tooltip(parent_, check, options.tooltip);
    if (on_change)
        commands_.add(check, BN_CLICKED, [check, handler = std::move(on_change)] { handler(check.checked()); });
    return check;
}

}  // namespace winui
