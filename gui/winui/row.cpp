#include "gui/winui/page_builder.h"

#include <commctrl.h>

#include <algorithm>

#include "gui/winui/display_scale.h"

namespace winui {
namespace {

constexpr int kArrowsWidth = 20;
constexpr int kSelectionField = -1;

// A combo box ignores the height it is given: it takes that of its selection field and adds a frame.
void set_closed_height(control_ref combo, int pixels) {
    const LRESULT item_height = combo.send(CB_GETITEMHEIGHT, kSelectionField);
    RECT closed;
    if (item_height <= 0 || !GetWindowRect(combo, &closed)) return;
    const LONG missing = pixels - (closed.bottom - closed.top);
    if (missing != 0 && item_height + missing > 0) combo.send(CB_SETITEMHEIGHT, kSelectionField, item_height + missing);
}

}  // namespace

control_ref row::add_label(int x, int width, const std::wstring& text, int height) {
    return add_control(x, width, height ? height : page_.metrics_.label_height, L"STATIC", text, 0);
}

control_ref row::add_button(int x, int width, int height, const std::wstring& text) {
    return add_control(x, width, height, L"button", text, WS_TABSTOP | BS_PUSHLIKE);
}

control_ref row::add_control(int x, int width, int height, const wchar_t* window_class, const std::wstring& text,
                             DWORD style, DWORD extended_style) {
    return page_.create_control(
        {window_class, text, style, extended_style, {x, center_y(height), width, height}, page_.font_, hidden_});
}

control_ref row::add_edit(int x, int width, int height) {
    return add_control(x, width, height, L"edit", L"", WS_BORDER | WS_TABSTOP | ES_MULTILINE | ES_READONLY);
}

checkbox row::add_check(int x, int width, const std::wstring& text, bool checked, check_handler on_change,
                        check_opts options) {
    options.multiline = false;
    options.hidden = hidden_;
    const int height = page_.metrics_.check_height;
    return page_.make_check({x, center_y(height), width, height}, text, checked, std::move(on_change), options);
}

control_ref row::add_combo(int x, int width, int list_height, int visible_height) {
    const int y = visible_height > 0 ? center_y(visible_height) : page_.y_;
    const control_ref combo = page_.create_control({.window_class = L"COMBOBOX",
                                                    .style = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                                    .box = {x, y, width, list_height},
                                                    .font = page_.font_,
                                                    .hidden = hidden_,
                                                    .extent = height_});
    if (combo && visible_height > 0) set_closed_height(combo, scale_by_dpi(visible_height));
    return combo;
}

control_ref row::add_spin(int x, int width, int height, int maximum, const std::wstring& text,
                          std::function<void()> on_update) {
    const control_ref field = add_control(x, width, height, L"edit", text, WS_BORDER | WS_TABSTOP | ES_NUMBER);
    const control_ref arrows =
        page_.create_control({.window_class = UPDOWN_CLASSW,
                              .style = WS_TABSTOP | UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_SETBUDDYINT,
                              .box = {x + width - kArrowsWidth, center_y(height), kArrowsWidth, height},
                              .hidden = hidden_});
    arrows.send(UDM_SETBUDDY, static_cast<HWND>(field));
    arrows.send(UDM_SETRANGE32, 0, maximum);
    if (on_update) page_.commands_.add(field, EN_UPDATE, std::move(on_update));
    return field;
}

int row::center_y(int control_height) const {
    return page_.y_ + std::max(0, (height_ - control_height) / 2);
}

}  // namespace winui
