#include "gui/preferences/bypass_rule_list.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vsstyle.h>
#include <windowsx.h>

#include "common/bypass/rule_text.h"
#include "gui/preferences/bypass_rule_edits.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/drawing.h"
#include "gui/winui/popup_menu.h"

namespace {

constexpr int kItemHeight = 38;
constexpr int kItemMargin = 6;
constexpr int kButtonGap = 8;
constexpr SIZE kButtonSize{84, 24};
constexpr LPARAM kFromKeyboard = -1;

enum MenuCommand { kModify = 1, kRemove };

POINT point_of(LPARAM lparam) {
    return {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

POINT bottom_left(const RECT& box) {
    return {box.left, box.bottom};
}

RECT modify_button_rect(const RECT& item) {
    const LONG right = item.right - scale_by_dpi(kItemMargin);
    const LONG top = (item.top + item.bottom - scale_by_dpi(kButtonSize.cy)) / 2;
    return {right - scale_by_dpi(kButtonSize.cx), top, right, top + scale_by_dpi(kButtonSize.cy)};
}

void draw_button_face(HWND list, HDC context, RECT box) {
    const common::Owner<HTHEME, CloseThemeData> theme(IsAppThemed() ? OpenThemeData(list, L"BUTTON") : nullptr);
    if (theme) {
        DrawThemeBackground(theme.get(), context, BP_PUSHBUTTON, PBS_NORMAL, &box, nullptr);
    } else {
        DrawFrameControl(context, &box, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
}

}  // namespace

BypassRuleList::~BypassRuleList() {
    RemoveWindowSubclass(list_, list_proc, 1);
}

void BypassRuleList::create(winui::row& row, int x, SIZE size, winui::command_map& commands) {
    list_ = row.add_control(
        x, size.cx, size.cy, L"LISTBOX", L"",
        WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT);
    list_.send(LB_SETITEMHEIGHT, 0, scale_by_dpi(kItemHeight));
    SetWindowSubclass(list_, list_proc, 1, reinterpret_cast<DWORD_PTR>(this));
    commands.add(list_, LBN_DBLCLK, [this] {
        if (const auto item = selected_item()) modify_bypass_rule(rules_[*item]);
    });
}

// The strings serve the keyboard search and screen readers.
void BypassRuleList::fill(std::vector<BypassRule> rules) {
    const auto selected = selected_item();
    const LRESULT top = list_.send(LB_GETTOPINDEX);
    rules_ = std::move(rules);
    list_.send(WM_SETREDRAW, FALSE);
    list_.send(LB_RESETCONTENT);
    for (const BypassRule& rule : rules_) {
        list_.send(LB_ADDSTRING, 0, (rule.display_value() + L", " + bypass_rule_type_display_name(rule.type)).c_str());
    }
    if (selected && *selected < rules_.size()) list_.send(LB_SETCURSEL, *selected);
    list_.send(LB_SETTOPINDEX, top);
    list_.send(WM_SETREDRAW, TRUE);
    InvalidateRect(list_, nullptr, TRUE);
}

void BypassRuleList::draw(const DRAWITEMSTRUCT& item) const {
    if (item.itemID >= rules_.size()) return;
    const BypassRule& rule = rules_[item.itemID];
    const bool selected = item.itemState & ODS_SELECTED;
    const RECT& box = item.rcItem;
    const RECT button = modify_button_rect(box);
    const LONG left = box.left + scale_by_dpi(kItemMargin);
    const LONG right = button.left - scale_by_dpi(kButtonGap);
    const LONG middle = (box.top + box.bottom) / 2 + scale_by_dpi(1);

    const winui::Drawing drawing(item.hDC);
    drawing.fill(box, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    drawing.line(rule.display_value(), {left, box.top, right, middle},
                 selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT, DT_BOTTOM | DT_END_ELLIPSIS);
    drawing.line(bypass_rule_type_display_name(rule.type), {left, middle, right, box.bottom},
                 selected ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT, DT_TOP | DT_END_ELLIPSIS);
    draw_button_face(list_, item.hDC, button);
    drawing.line(L"Modify \u25BC", button, COLOR_BTNTEXT, DT_CENTER | DT_VCENTER);
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(item.hDC, &box);
}

LRESULT BypassRuleList::list_proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                  DWORD_PTR data) noexcept {
    if (reinterpret_cast<const BypassRuleList*>(data)->handle(message, wparam, lparam)) return 0;
    return DefSubclassProc(list, message, wparam, lparam);
}

// False for a message that is left to the list box.
bool BypassRuleList::handle(UINT message, WPARAM wparam, LPARAM lparam) const {
    switch (message) {
        case WM_CONTEXTMENU: open_context_menu(lparam); return true;
        case WM_LBUTTONDOWN: return clicked(point_of(lparam));
        case WM_LBUTTONDBLCLK: return !item_at(point_of(lparam)) || clicked(point_of(lparam));
        case WM_PAINT:
            if (rules_.empty()) paint_empty();
            return rules_.empty();
        case WM_KEYDOWN:
            if (const auto item = selected_item(); item && wparam == VK_DELETE) remove_bypass_rule(rules_[*item]);
            return wparam == VK_DELETE;
        default: return false;
    }
}

// Whether the click was on an item's button.
bool BypassRuleList::clicked(POINT point) const {
    const auto item = item_at(point);
    if (!item) return false;
    const RECT button = button_of(*item);
    if (!PtInRect(&button, point)) return false;
    SetFocus(list_);
    show_menu(*item, bottom_left(button));
    return true;
}

void BypassRuleList::open_context_menu(LPARAM screen_point) const {
    if (screen_point == kFromKeyboard) {
        if (const auto item = selected_item()) show_menu(*item, bottom_left(button_of(*item)));
        return;
    }
    POINT point = point_of(screen_point);
    ScreenToClient(list_, &point);
    if (const auto item = item_at(point)) show_menu(*item, point);
}

void BypassRuleList::show_menu(size_t item, POINT client_point) const {
    const BypassRule rule = rules_[item];  // the list can be refilled, or be gone, before the menu closes
    list_.send(LB_SETCURSEL, item);
    POINT point = client_point;
    ClientToScreen(list_, &point);
    const winui::Menu menu(CreatePopupMenu());
    AppendMenuW(menu.get(), MF_STRING, kModify, L"Modify\u2026");
    AppendMenuW(menu.get(), MF_STRING, kRemove, L"Remove\u2026");
    const int command =
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, point.x, point.y, 0, GetParent(list_), nullptr);
    if (command == kModify) modify_bypass_rule(rule);
    if (command == kRemove) remove_bypass_rule(rule);
}

void BypassRuleList::paint_empty() const {
    PAINTSTRUCT painting;
    RECT area;
    GetClientRect(list_, &area);
    {
        const winui::Drawing drawing(BeginPaint(list_, &painting));
        drawing.fill(area, COLOR_WINDOW);
        drawing.line(L"No rules", area, COLOR_GRAYTEXT, DT_CENTER | DT_VCENTER);
    }
    EndPaint(list_, &painting);
}

std::optional<size_t> BypassRuleList::selected_item() const {
    const auto item = static_cast<size_t>(list_.send(LB_GETCURSEL));
    return item < rules_.size() ? std::optional(item) : std::nullopt;
}

// The high word is set for a point outside the items.
std::optional<size_t> BypassRuleList::item_at(POINT point) const {
    const LRESULT hit = list_.send(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    return HIWORD(hit) == 0 && LOWORD(hit) < rules_.size() ? std::optional<size_t>(LOWORD(hit)) : std::nullopt;
}

RECT BypassRuleList::button_of(size_t item) const {
    RECT box{};
    list_.send(LB_GETITEMRECT, item, &box);
    return modify_button_rect(box);
}
