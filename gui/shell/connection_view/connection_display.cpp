#include "gui/shell/connection_view/connection_display.h"

#include <utility>

#include "gui/runtime/error_report.h"
#include "gui/shell/main_window/main_command.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"
#include "gui/winui/window.h"

namespace {

using winui::control_ref;
using winui::row;

constexpr int kPageWidth = 300;
constexpr int kButtonHeight = 25;
constexpr int kLineHeight = 15;
constexpr int kIconSize = 16;
constexpr int kAnimationLeft = 248;
constexpr int kAnimationSize = 22;
constexpr UINT_PTR kAnimationId = 109;
constexpr COLORREF kWarningColor = RGB(240, 0, 0);

ConnectionDisplay* current_display = nullptr;

void set_id(HWND control, MainCommand id) {
    SetWindowLongPtrW(control, GWLP_ID, id);
}

control_ref add_value_row(winui::page_builder& page, const wchar_t* caption, const wchar_t* value,
                          int value_left = 170) {
    control_ref field;
    page.add_row(kLineHeight, [&](row& line) {
        line.add_label(35, std::min(100, value_left - 35), caption);
        field = line.add_control(value_left, 270 - value_left, kLineHeight, L"static", value, SS_RIGHT);
    });
    return field;
}

control_ref add_wide_row(winui::page_builder& page, const wchar_t* text, DWORD alignment, bool hidden) {
    control_ref field;
    page.add_row(
        kLineHeight, [&](row& line) { field = line.add_control(35, 235, kLineHeight, L"static", text, alignment); },
        hidden);
    return field;
}

winui::Icon load_small_icon(int resource, const wchar_t* description) {
    winui::Icon icon = winui::load_icon(resource, scale_by_dpi(kIconSize));
    if (!icon) show_error_box(L"Failed to scale %s\n\nCode V34A52", description);
    return icon;
}

std::shared_ptr<winui::Bitmap> load_age_bitmap(int resource, const wchar_t* description) {
    const winui::Icon icon = load_small_icon(resource, description);
    const int size = scale_by_dpi(kIconSize);
    return icon ? std::make_shared<winui::Bitmap>(winui::create_icon_bitmap(icon.get(), size, size)) : nullptr;
}

}  // namespace

ConnectionDisplay::ConnectionDisplay(HWND window) : window_(window) {
    layout_.width = kPageWidth;
    layout_.background =
        CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | SS_BITMAP, 1, 1, 0, 0, window, nullptr, nullptr, nullptr);
    layout_.add_child(layout_.background);

    winui::page_builder page(window, {}, {.top = 99, .bottom = 12, .label_height = kLineHeight}, layout_, commands_,
                             winui::message_font(), winui::message_font());
    add_choice_rows(page);
    add_status_rows(page);
    page.finish();

    fit_window_to_page();
    decorate_controls();
    layout_.show_all();
    current_display = this;
}

ConnectionDisplay::~ConnectionDisplay() {
    current_display = nullptr;
    set_busy(false);
}

ConnectionDisplay* ConnectionDisplay::current() {
    return current_display;
}

void ConnectionDisplay::show() const {
    layout_.show_all();
    InvalidateRect(servers.control(), nullptr, TRUE);
    InvalidateRect(connection_button, nullptr, TRUE);
    if (busy_animation_) busy_animation_.show(true);
}

void ConnectionDisplay::set_busy(bool busy) {
    if (busy && !busy_animation_) {
        const int size = scale_by_dpi(kAnimationSize);
        busy_animation_ =
            CreateWindowExW(0, ANIMATE_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT,
                            scale_by_dpi(kAnimationLeft), scale_by_dpi(group_top_ + 5), size, size, window_,
                            reinterpret_cast<HMENU>(kAnimationId), GetModuleHandleW(nullptr), nullptr);
        busy_animation_.send(ACM_OPENW, nullptr, MAKEINTRESOURCEW(IDV_BUSY));
        busy_animation_.send(ACM_PLAY, /*for ever*/ -1, MAKELONG(0, /*last frame*/ -1));
    } else if (!busy && busy_animation_) {
        busy_animation_.send(ACM_STOP);
        busy_animation_.send(ACM_OPENW);
        DestroyWindow(std::exchange(busy_animation_, {}));
    }
}

void ConnectionDisplay::set_configuration_date(const std::wstring& date, bool is_current) {
    winui::set_text_color(configuration_value_, is_current ? RGB(0, 0, 0) : kWarningColor);
    if (std::exchange(configuration_is_red_, !is_current) == is_current) {
        InvalidateRect(configuration_value_, nullptr, TRUE);
    }
    configuration_value_.update_text(date);
}

void ConnectionDisplay::add_choice_rows(winui::page_builder& page) {
    page.add_row(kButtonHeight, [this](row& line) {
        options_button_ = line.add_control(20, 43, 26, L"button", L"Options", WS_TABSTOP | BS_PUSHLIKE | BS_ICON);
        servers.attach(line.add_control(85, 195, 250, WC_COMBOBOXEXW, L"entry",
                                        WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST),
                       kButtonHeight);
    });
    page.skip(15);
    page.add_row(kButtonHeight, [this](row& line) {
        connection_button =
            line.add_control(20, 120, kButtonHeight, L"BUTTON", L"", WS_TABSTOP | BS_SPLITBUTTON | BS_LEFT);
        connect_button = line.add_button(150, 130, kButtonHeight, L"Connect");
    });
    page.skip(9);
}

void ConnectionDisplay::add_status_rows(winui::page_builder& page) {
    page.add_row(0, [](row& line) { line.add_control(20, 260, 202, L"Button", L"", BS_GROUPBOX); });
    page.skip(17);
    group_top_ = page.current_y();
    page.add_row(30, [this](row& line) {
        status_label = line.add_control(35, 210, 35, L"static", L"Not connected", SS_NOPREFIX);
    });
    page.skip(6);
    proxy_warning = add_wide_row(page, L"Warning: system proxy is not set", SS_CENTER, /*hidden=*/true);
    page.skip(2);
    duration_value = add_value_row(page, L"Duration:", L"00:00:00");
    page.skip(2);
    bytes_received_value = add_value_row(page, L"Bytes received:", L"0");
    page.skip(2);
    bytes_sent_value = add_value_row(page, L"Bytes sent:", L"0");
    page.skip(3);
    ipv4_value = add_value_row(page, L"IP Address:", L"");
    page.skip(3);
    ipv6_value = add_wide_row(page, L"", SS_RIGHT, /*hidden=*/false);
    page.skip(5);
    tun_notice = add_wide_row(page, L"TUN disabled", SS_CENTER, /*hidden=*/true);
    page.skip(7);
    configuration_value_ = add_value_row(page, L"Configuration:", L"", 114);
}

void ConnectionDisplay::fit_window_to_page() {
    const int width = scale_by_dpi(kPageWidth);
    const int height = scale_by_dpi(layout_.min_height());
    MoveWindow(layout_.background, 1, 1, width, height, FALSE);
    background_bitmap_ = winui::load_png_resource_bitmap(IDP_HEADER, width, height);
    winui::set_static_bitmap(layout_.background, background_bitmap_.get());

    const SIZE outer = winui::outer_size({kPageWidth, layout_.min_height()}, GetWindowLongW(window_, GWL_STYLE));
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void ConnectionDisplay::decorate_controls() {
    set_id(options_button_, kOptionsButtonCommand);
    set_id(servers.control(), kServerListCommand);
    set_id(reinterpret_cast<HWND>(servers.control().send(CBEM_GETCOMBOCONTROL)), kServerListCommand);
    set_id(connection_button, kConnectionMenuCommand);
    set_id(connect_button, kConnectButtonCommand);

    options_icon_ = load_small_icon(IDI_OPTIONS, L"icon");
    if (options_icon_) options_button_.send(BM_SETIMAGE, IMAGE_ICON, options_icon_.get());
    warning_bitmap = load_age_bitmap(IDI_AGE_WARNING, L"warning icon");
    error_bitmap = load_age_bitmap(IDI_AGE_ERROR, L"error icon");

    const BUTTON_SPLITINFO whole_button_opens{.mask = BCSIF_STYLE, .uSplitStyle = BCSS_NOSPLIT};
    connection_button.send(BCM_SETSPLITINFO, 0, &whole_button_opens);
    connection_button.send(BCM_SETDROPDOWNSTATE, TRUE);
    connection_button.enable(false);
    connect_button.enable(false);
    winui::set_text_color(proxy_warning, kWarningColor);
}
