#include "gui/preferences/preferences_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>

#include "gui/preferences/bypass_rule_change_window.h"
#include "gui/preferences/control_scroller.h"
#include "gui/preferences/hot_key_change_window.h"
#include "gui/preferences/pages/page.h"
#include "gui/preferences/tab_strip.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/notification_center.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"
#include "gui/winui/resource_ids.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kClassName[] = L"lumrel_preferences_window_class";
constexpr SIZE kFirstSize{300, 350};

constexpr Tab kTabs[] = {{L"General", IDP_GENERAL_TAB},
                         {L"Accounts", IDP_ACCOUNTS_TAB},
                         {L"Advanced", IDP_ADVANCED_TAB},
                         {L"Sharing", IDP_SHARING_TAB},
                         {L"VPN Bypass", IDP_BYPASS_TAB}};

// In the order of the tabs.
constexpr std::array kPageBuilders{build_general_page, build_accounts_page, build_advanced_page, build_sharing_page,
                                   build_bypass_page};

class PreferencesDisplay {
public:
    PreferencesDisplay(HWND window, const PreferencesHost& host) : window_(window), tabs_(window, kTabs) {
        const PageContext context{window, tabs_.page_origin(), commands_, headings_.get(), host};
        for (const auto build : kPageBuilders) pages_.push_back(build(context));
    }

    // The window takes the size of each page, unless that is taller than the screen: then it scrolls.
    void select_page(size_t index) {
        scroller_.scroll_to(0);
        page().layout().hide_all();
        current_ = index;
        place_window();
        resized();  // also when the window kept its size, for the new page's height
        page().layout().show_all();
        page().refresh();
    }

    PreferencesPage& page() const { return *pages_[current_]; }

    void show_focus() {
        const HWND focus = GetFocus();
        if (focus && GetParent(focus) == window_) scroller_.show(focus);
    }

    // Nothing for a message that is left to Windows.
    std::optional<LRESULT> handle(UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case WM_SIZE:
                if (wparam != SIZE_MINIMIZED) resized();
                return 0;
            case WM_VSCROLL:
            case WM_MOUSEWHEEL: scroller_.handle(message, wparam); return 0;
            case WM_GETMINMAXINFO: reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = minimum_size(); return 0;
            case WM_DRAWITEM: draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)); return TRUE;
            case WM_NEXTDLGCTL:
                if (LOWORD(lparam) == 0) page().move_focus(wparam != 0);
                return 0;
            case WM_NOTIFY:
                if (const auto tab = tabs_.newly_selected(*reinterpret_cast<const NMHDR*>(lparam))) select_page(*tab);
                break;
            case WM_COMMAND:
                if (lparam == 0 && LOWORD(wparam) == IDOK) page().enter_pressed();
                commands_.dispatch_command(wparam, lparam);
                return 0;
        }
        return std::nullopt;
    }

private:
    // Pixels, of the client area.
    SIZE content_size() const {
        const winui::layout& layout = page().layout();
        return {std::max(scale_by_dpi(layout.width), tabs_.width()),
                tabs_.page_origin().y + scale_by_dpi(layout.min_height())};
    }

    // The whole page, or as much of it as the screen's work area holds beside a scroll bar.
    POINT minimum_size() const {
        const SIZE content = content_size();
        RECT frame{0, 0, content.cx, content.cy};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        POINT size{frame.right - frame.left, frame.bottom - frame.top};
        const RECT work = work_area();
        if (size.y > work.bottom - work.top) {
            size.y = work.bottom - work.top;
            size.x += GetSystemMetrics(SM_CXVSCROLL);
        }
        return size;
    }

    RECT work_area() const {
        MONITORINFO monitor{.cbSize = sizeof monitor};
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
        return monitor.rcWork;
    }

    // A window that has grown past the bottom of the work area moves up.
    void place_window() const {
        const POINT size = minimum_size();
        RECT now;
        GetWindowRect(window_, &now);
        const RECT work = work_area();
        const LONG top = std::max<LONG>(std::min<LONG>(now.top, work.bottom - size.y), work.top);
        SetWindowPos(window_, nullptr, now.left, top, size.x, size.y, SWP_NOZORDER);
    }

    // The tab strip reaches down to the end of the content, which scrolls as one.
    void resized() {
        const int kept = scroller_.offset();
        scroller_.scroll_to(0);
        const SIZE content = content_size();
        RECT client;
        GetClientRect(window_, &client);
        tabs_.resize(client.right, std::max<int>(client.bottom, content.cy));
        scroller_.set_extent(content.cy, client.bottom);
        scroller_.scroll_to(kept);
        InvalidateRect(window_, nullptr, TRUE);
    }

    void draw(const DRAWITEMSTRUCT& item) const { item.CtlType == ODT_TAB ? tabs_.draw(item) : page().draw_item(item); }

    static void changed(Notification) { dispatch_async(get_main_queue(), refresh_preferences_page); }

    HWND window_;
    winui::bold_font headings_{winui::message_font()};
    TabStrip tabs_;
    winui::command_map commands_;
    std::vector<std::unique_ptr<PreferencesPage>> pages_;
    size_t current_ = 0;
    ControlScroller scroller_{window_};
    Observation observations_[4] = {{kConnectionStateChanged, changed},
                                    {kNetworkConfigurationAddressesDidChange, changed},
                                    {kConfigurationChanged, changed},
                                    {kProgramSettingsChanged, changed}};
};

HWND window_handle = nullptr;
std::unique_ptr<PreferencesDisplay> display;
PreferencesHost shell;  // outlives the window, because queued jobs use it

LRESULT CALLBACK preferences_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_CLOSE) {
        destroy_preferences_window();
        return 0;
    }
    const std::optional<LRESULT> result = display ? display->handle(message, wparam, lparam) : std::nullopt;
    return result ? *result : winui::default_window_proc(window, message, wparam, lparam);
}

}  // namespace

void show_preferences_window(PreferencesHost host) {
    if (!window_handle) {
        window_handle = winui::create_window_or_report({.class_name = kClassName,
                                                        .procedure = preferences_window_proc,
                                                        .title = L"Options",
                                                        .client = kFirstSize});
        if (!window_handle) return;
        shell = std::move(host);
        display = std::make_unique<PreferencesDisplay>(window_handle, shell);
        display->select_page(0);
    }
    winui::bring_to_front(window_handle);
}

void destroy_preferences_window() {
    if (!window_handle) return;
    destroy_hot_key_change_window();
    destroy_bypass_rule_change_window();
    ShowWindow(window_handle, SW_HIDE);
    display.reset();
    winui::destroy_window(window_handle, kClassName);
}

HWND preferences_window() {
    return window_handle;
}

void refresh_preferences_page() {
    if (display) display->page().refresh();
}

void show_preferences_focus() {
    if (display) display->show_focus();
}
