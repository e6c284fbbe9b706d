#include "gui/shell/help/help_window.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <memory>

#include "common/utf.h"
#include "gui/shell/help/help_document.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"
#include "gui/winui/page_builder.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kClassName[] = L"lumrel_message_help_window_class";
constexpr SIZE kFirstSize{820, 560};
constexpr SIZE kSmallestSize{560, 340};
constexpr int kTextMargin = 8;
constexpr int kTableSlackPixels = 4;
constexpr int kTwipsPerInch = 1440;
constexpr int kHalfPointsPerInch = 144;

HelpTypography typography_for(HWND view, int width) {
    const HDC context = GetDC(view);
    const int dpi_x = context ? GetDeviceCaps(context, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
    const int dpi_y = context ? GetDeviceCaps(context, LOGPIXELSY) : USER_DEFAULT_SCREEN_DPI;
    if (context) ReleaseDC(view, context);

    HelpTypography typography{MulDiv(std::max(width - kTableSlackPixels, 1), kTwipsPerInch, dpi_x)};
    if (LOGFONTW font; GetObjectW(winui::message_font(), sizeof font, &font) == sizeof font) {
        typography.face = font.lfFaceName;
        if (font.lfHeight != 0) typography.half_points = MulDiv(std::abs(font.lfHeight), kHalfPointsPerInch, dpi_y);
    }
    return typography;
}

class HelpDisplay {
public:
    explicit HelpDisplay(HWND window) : window_(window) {
        build_page();
        commands_.add(close_, BN_CLICKED, close_message_help_window);
        commands_.add(search_, EN_CHANGE, [this] { search_changed(); });
        search_.send(EM_SETCUEBANNER, TRUE, L"Code or words, such as V34A47 or proxy");
        const int margin = scale_by_dpi(kTextMargin);
        text_.send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
        layout_.show_all();
        layout_.relayout(window);
        rebuild_text(Position::top);
    }

    void resized() {
        layout_.relayout(window_);
        if (text_width() != last_width_) rebuild_text(Position::kept);
        InvalidateRect(window_, nullptr, TRUE);
    }

    void remember_focus() { last_focus_ = IsChild(window_, GetFocus()) ? GetFocus() : nullptr; }
    void restore_focus() const { SetFocus(IsWindow(last_focus_) ? last_focus_ : static_cast<HWND>(search_)); }

    // The rich edit keeps the Tab key for itself and asks the window to move the focus.
    bool tab_out_of_text(bool backwards) const {
        if (GetFocus() != text_) return false;
        SetFocus(backwards ? search_ : close_);
        return true;
    }

    // May destroy this object.
    void command(WPARAM wparam, LPARAM lparam) const {
        if (lparam != 0) {
            commands_.dispatch_command(wparam, lparam);
        } else if (LOWORD(wparam) == IDCANCEL) {
            escape_pressed();
        }
    }

private:
    enum class Position { top, kept };

    void build_page() {
        layout_.width = kSmallestSize.cx;
        winui::page_builder page(window_, {}, {.bottom = 8}, layout_, commands_, winui::message_font(),
                                 winui::message_font());
        page.skip(8);
        page.add_row(24, [this](winui::row& row) {
            row.add_label(12, 46, L"Search:");
            search_ = row.add_control(58, 490, 24, L"edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
        });
        page.skip(8);
        page.add_row(259, [this](winui::row& row) {
            text_ =
                row.add_control(0, 560, 259, MSFTEDIT_CLASS, L"",
                                WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_DISABLENOSCROLL);
        });
        page.skip(8);
        page.add_row(25, [this](winui::row& row) { close_ = row.add_button(473, 75, 25, L"Close"); });
        page.finish();
        layout_.set_anchor(search_, winui::kAlongTop);
        layout_.set_anchor(text_, winui::kFill);
        layout_.set_anchor(close_, winui::kBottomRight);
    }

    void escape_pressed() const {
        if (query_.empty()) return close_message_help_window();
        search_.set_text(L"");
        SetFocus(search_);
    }

    void search_changed() {
        std::string query = common::to_utf8(search_.text());
        if (query == query_) return;
        query_ = std::move(query);
        rebuild_text(Position::top);
    }

    int text_width() const {
        RECT formatting{};
        text_.send(EM_GETRECT, 0, &formatting);
        return formatting.right - formatting.left;
    }

    // An RTF table has fixed column widths, so the document is made anew for every width.
    void rebuild_text(Position position) {
        const int width = text_width();
        if (width <= 0) return;
        const LRESULT first_character = text_.send(EM_LINEINDEX, text_.send(EM_GETFIRSTVISIBLELINE));
        const SETTEXTEX how{ST_DEFAULT, CP_ACP};
        text_.send(EM_SETTEXTEX, &how, build_message_help_rtf(typography_for(text_, width), query_).c_str());
        last_width_ = width;

        if (position == Position::kept && first_character > 0) {
            const LRESULT line = text_.send(EM_EXLINEFROMCHAR, 0, first_character);
            text_.send(EM_LINESCROLL, 0, line - text_.send(EM_GETFIRSTVISIBLELINE));
        } else {
            text_.send(WM_VSCROLL, SB_TOP);
        }
    }

    HWND window_;
    winui::command_map commands_;
    winui::layout layout_;
    winui::control_ref search_;
    winui::control_ref text_;
    winui::control_ref close_;
    std::string query_;
    HWND last_focus_ = nullptr;
    int last_width_ = 0;
};

HWND help_window = nullptr;
std::unique_ptr<HelpDisplay> display;

LRESULT CALLBACK message_help_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_CREATE: display = std::make_unique<HelpDisplay>(window); return 0;
        case WM_CLOSE: close_message_help_window(); return 0;
        case WM_GETMINMAXINFO: winui::limit_minimum_size(lparam, kSmallestSize, WS_OVERLAPPEDWINDOW); return 0;
        case WM_SIZE:
            if (display && wparam != SIZE_MINIMIZED) display->resized();
            return 0;
        case WM_ACTIVATE:
            if (display && LOWORD(wparam) == WA_INACTIVE) display->remember_focus();
            break;
        case WM_SETFOCUS:
            if (display) display->restore_focus();
            return 0;
        case WM_NEXTDLGCTL:
            if (display && LOWORD(lparam) == 0 && display->tab_out_of_text(wparam != 0)) return 0;
            break;
        case WM_COMMAND:
            if (display) display->command(wparam, lparam);
            return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void show_message_help_window() {
    if (!help_window) {
        help_window = winui::create_window_or_report(
            {.class_name = kClassName, .procedure = message_help_window_proc, .title = L"Help", .client = kFirstSize});
    }
    if (help_window) winui::bring_to_front(help_window);
}

void close_message_help_window() {
    if (!help_window) return;
    ShowWindow(help_window, SW_HIDE);
    display.reset();
    winui::destroy_window(help_window, kClassName);
}

HWND message_help_window() {
    return help_window;
}
