#include "gui/shell/log/log_window.h"

#include <richedit.h>

#include <memory>

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/log/log_view.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"
#include "gui/winui/page_builder.h"
#include "gui/winui/pictures.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kClassName[] = L"lumrel_log_window_class";
constexpr SIZE kSize{400, 450};
constexpr int kIconSize = 16;

class LogDisplay;

HWND window_handle = nullptr;
std::unique_ptr<LogDisplay> display;
ProviderShares provider_shares;

// Runs the step on the main thread, after what that is doing now, if the window is still open then.
void post_to_display(void (LogDisplay::*step)()) {
    dispatch_async(get_main_queue(), [step] {
        if (display) ((*display).*step)();
    });
}

class LogDisplay {
public:
    explicit LogDisplay(HWND window) : window_(window) {
        build_page();
        reload();
        layout_.show_all();
        layout_.relayout(window);
    }

    void resized() {
        layout_.relayout(window_);
        if (settings_get_log_follow()) view_.scroll_to_bottom();
        InvalidateRect(window_, nullptr, TRUE);
    }

    // The rich edit keeps the Tab key for itself and asks the window to move the focus.
    bool tab_out_of_view(bool backwards) const {
        if (GetFocus() != view_.handle()) return false;
        SetFocus(backwards ? dismiss_ : follow_);
        return true;
    }

    void notified(const NMHDR& header) const {
        if (header.hwndFrom != view_.handle() || header.code != EN_MSGFILTER) return;
        const UINT input = reinterpret_cast<const MSGFILTER&>(header).msg;
        if (input == WM_MOUSEWHEEL || input == WM_KEYDOWN) post_to_display(&LogDisplay::sync_follow_state);
    }

    void command(WPARAM wparam, LPARAM lparam) const { commands_.dispatch_command(wparam, lparam); }
    void show_context_menu() const { view_.show_context_menu(window_); }

private:
    void build_page() {
        layout_.width = kSize.cx;
        winui::page_builder page(window_, {}, {.bottom = 8}, layout_, commands_, winui::message_font(),
                                 winui::message_font());
        page.add_row(409, [this](winui::row& row) {
            view_ = LogView(row.add_control(0, 400, 409, MSFTEDIT_CLASS, L"", WS_BORDER | WS_TABSTOP | ES_MULTILINE));
        });
        page.skip(8);
        page.add_row(25, [this](winui::row& row) { add_buttons(row); });
        page.finish();
        layout_.set_anchor(view_.handle(), winui::kFill);
        commands_.add(view_.handle(), EN_VSCROLL, [this] {
            if (!view_.is_scrolling_itself()) post_to_display(&LogDisplay::sync_follow_state);
        });
    }

    void add_buttons(winui::row& row) {
        follow_ = row.add_check(12, 70, L"Follow", settings_get_log_follow(), [this](bool follow) {
            settings_set_log_follow(follow);
            if (follow) view_.scroll_to_bottom();
        });
        const winui::control_ref share = row.add_control(95, 30, 25, L"button", L"Share", WS_TABSTOP | BS_ICON);
        const winui::control_ref clear = row.add_button(134, 75, 25, L"Clear");
        dismiss_ = row.add_button(313, 75, 25, L"Dismiss");

        commands_.add(share, BN_CLICKED, [] { show_log_share_menu(window_handle, provider_shares()); });
        commands_.add(clear, BN_CLICKED, [] { Logger::instance()->clear_lines(); });
        commands_.add(dismiss_, BN_CLICKED, close_log_window);
        for (const HWND control : {follow_, share, clear}) layout_.set_anchor(control, winui::kBottomLeft);
        layout_.set_anchor(dismiss_, winui::kBottomRight);

        share_icon_ = winui::load_icon(IDI_SHARE, scale_by_dpi(kIconSize));
        if (share_icon_) {
            share.send(BM_SETIMAGE, IMAGE_ICON, share_icon_.get());
        } else {
            show_error_box(L"Failed to scale icon\n\nCode V34A52");
        }
    }

    void reload() { view_.set_text(Logger::instance()->copy_log_text(), settings_get_log_follow()); }

    void reload_if_changed() {
        if (Logger::instance()->has_new_lines()) reload();
    }

    // Scrolling up stops the following, and scrolling back to the end resumes it.
    void sync_follow_state() {
        const bool at_bottom = view_.is_at_bottom();
        if (at_bottom == settings_get_log_follow()) return;
        settings_set_log_follow(at_bottom);
        follow_.set_check(at_bottom);
    }

    HWND window_;
    winui::Icon share_icon_;
    winui::command_map commands_;
    winui::layout layout_;
    LogView view_;
    winui::checkbox follow_;
    winui::control_ref dismiss_;
    Observation log_changes_{kLoggerUpdate, [](Notification) { post_to_display(&LogDisplay::reload_if_changed); }};
};

LRESULT CALLBACK log_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
        case WM_CREATE: display = std::make_unique<LogDisplay>(window); return 0;
        case WM_CLOSE: close_log_window(); return 0;
        case WM_GETMINMAXINFO: winui::limit_minimum_size(lparam, kSize, WS_OVERLAPPEDWINDOW); return 0;
        case WM_SIZE:
            if (display && wparam != SIZE_MINIMIZED) display->resized();
            return 0;
        case WM_NEXTDLGCTL:
            if (display && LOWORD(lparam) == 0 && display->tab_out_of_view(wparam != 0)) return 0;
            break;
        case WM_NOTIFY:
            if (display) display->notified(*reinterpret_cast<const NMHDR*>(lparam));
            return 0;
        case WM_CONTEXTMENU:
            if (display) display->show_context_menu();
            return 0;
        case WM_COMMAND:
            if (display) display->command(wparam, lparam);
            return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void show_log_window(ProviderShares shares) {
    provider_shares = std::move(shares);
    if (!window_handle) {
        window_handle = winui::create_window_or_report(
            {.class_name = kClassName, .procedure = log_window_proc, .title = L"Log viewer", .client = kSize});
    }
    if (window_handle) winui::bring_to_front(window_handle);
}

void close_log_window() {
    if (!window_handle) return;
    ShowWindow(window_handle, SW_HIDE);
    display.reset();
    winui::destroy_window(window_handle, kClassName);
}

HWND log_window() {
    return window_handle;
}
