#include "gui/preferences/tab_strip.h"

#include <algorithm>

#include "gui/winui/display_scale.h"
#include "gui/winui/drawing.h"
#include "gui/winui/fonts.h"
#include "gui/winui/pictures.h"

namespace {

constexpr int kPictureSize = 32;
constexpr int kPictureTop = 2;
constexpr SIZE kPadding{16, 10};
constexpr int kStripMargin = 6;

SIZE largest_text(HWND control, std::span<const Tab> tabs) {
    SIZE largest{};
    const HDC context = GetDC(control);
    const HGDIOBJ previous = SelectObject(context, winui::message_font());
    for (const Tab& tab : tabs) {
        RECT box{};
        DrawTextW(context, tab.text, -1, &box, DT_SINGLELINE | DT_CALCRECT);
        largest = {std::max(largest.cx, box.right), std::max(largest.cy, box.bottom)};
    }
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return largest;
}

}  // namespace

TabStrip::TabStrip(HWND window, std::span<const Tab> tabs)
    : tabs_(tabs),
      pictures_(ImageList_Create(scale_by_dpi(kPictureSize), scale_by_dpi(kPictureSize), ILC_COLOR32,
                                 static_cast<int>(tabs.size()), 0)) {
    RECT area;
    GetClientRect(window, &area);
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH | TCS_HOTTRACK;
    window_.reset(CreateWindowExW(0, WC_TABCONTROLW, nullptr, kStyle, 0, 0, area.right, area.bottom, window, nullptr,
                                  nullptr, nullptr));
    control().send(WM_SETFONT, winui::message_font(), FALSE);
    control().send(TCM_SETIMAGELIST, 0, pictures_.get());
    for (size_t index = 0; index < tabs.size(); ++index) {
        const TCITEMW item{.mask = TCIF_TEXT | TCIF_IMAGE,
                           .pszText = const_cast<wchar_t*>(tabs[index].text),
                           .iImage = add_picture(tabs[index].picture)};
        control().send(TCM_INSERTITEMW, index, &item);
    }
    size_tabs();
    control().send(TCM_ADJUSTRECT, FALSE, &area);
    page_origin_ = {area.left, area.top};
    // A theme paints the control's body white, but the pages' controls have the dialog's colour.
    page_ground_ =
        CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, control(), nullptr, nullptr, nullptr);
}

void TabStrip::resize(int width, int height) const {
    SetWindowPos(control(), nullptr, 0, 0, width, height, SWP_NOZORDER);
    RECT body{0, 0, width, height};
    control().send(TCM_ADJUSTRECT, FALSE, &body);
    SetWindowPos(page_ground_, nullptr, body.left, body.top, body.right - body.left, body.bottom - body.top,
                 SWP_NOZORDER);
}

void TabStrip::draw(const DRAWITEMSTRUCT& item) const {
    TCITEMW tab{.mask = TCIF_IMAGE};
    if (!control().send(TCM_GETITEMW, item.itemID, &tab)) return;
    const winui::Drawing drawing(item.hDC);
    const int edge = GetSystemMetrics(SM_CYEDGE);
    RECT box = item.rcItem;
    box.top += edge;
    drawing.fill(box, COLOR_BTNFACE);
    if (tab.iImage >= 0) {
        ImageList_Draw(pictures_.get(), tab.iImage, item.hDC, (box.left + box.right - scale_by_dpi(kPictureSize)) / 2,
                       box.top + scale_by_dpi(kPictureTop), ILD_TRANSPARENT);
    }
    if (control().send(TCM_GETCURSEL) == item.itemID) InflateRect(&box, 0, -edge);
    drawing.line(tabs_[item.itemID].text, box, COLOR_BTNTEXT, DT_CENTER | DT_BOTTOM);
}

std::optional<size_t> TabStrip::newly_selected(const NMHDR& notification) const {
    if (notification.hwndFrom != control() || notification.code != TCN_SELCHANGE) return std::nullopt;
    const LRESULT selected = control().send(TCM_GETCURSEL);
    return selected < 0 ? std::nullopt : std::optional<size_t>(selected);
}

// Its index in the list, or -1.
int TabStrip::add_picture(int resource) const {
    const winui::Bitmap picture =
        winui::load_png_resource_bitmap(resource, scale_by_dpi(kPictureSize), scale_by_dpi(kPictureSize));
    return pictures_ && picture ? ImageList_Add(pictures_.get(), picture.get(), nullptr) : -1;
}

// The control would size a tab for a picture beside its text.
void TabStrip::size_tabs() {
    const SIZE text = largest_text(control(), tabs_);
    control().send(TCM_SETITEMSIZE, 0,
                   MAKELPARAM(text.cx + scale_by_dpi(kPadding.cx), text.cy + scale_by_dpi(kPictureSize + kPadding.cy)));
    if (RECT last; control().send(TCM_GETITEMRECT, tabs_.size() - 1, &last))
        width_ = last.right + scale_by_dpi(kStripMargin);
}
