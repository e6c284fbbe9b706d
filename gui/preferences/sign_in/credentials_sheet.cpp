#include "gui/preferences/sign_in/credentials_sheet.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwctype>
#include <memory>
#include <utility>

#include "common/secure_clear.h"
#include "gui/api/account/api_base_urls.h"
#include "gui/api/account/api_server.h"
#include "gui/preferences/sign_in/hyperlink.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/text.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"
#include "gui/winui/page_builder.h"
#include "gui/winui/pictures.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kClassName[] = L"apiserver_credentials_sheet_class";
constexpr SIZE kSize{300, 350};
constexpr SIZE kPictureSize{300, 365};
constexpr int kButtonRowTop = 310;
constexpr UINT kLoginMessage = WM_APP + 1;

// What a field holds, without white space. It leaves no copy behind in memory.
class FieldText {
public:
    explicit FieldText(winui::control_ref field) : text_(field.text()) {
        had_white_space_ = std::erase_if(text_, [](wchar_t c) { return std::iswspace(c) != 0; }) > 0;
    }
    FieldText(const FieldText&) = delete;
    ~FieldText() { common::secure_clear(text_); }

    const std::wstring& get() const { return text_; }
    bool had_white_space() const { return had_white_space_; }

private:
    std::wstring text_;
    bool had_white_space_;
};

void put_caret_at_end(winui::control_ref field) {
    const int length = GetWindowTextLengthW(field);
    field.send(EM_SETSEL, length, length);
}

bool is_web_address(std::string_view url) {
    const auto begins = [url](std::string_view scheme) {
        return url.starts_with(scheme) && url.size() > scheme.size();
    };
    return begins("http://") || begins("https://");
}

class SheetDisplay;

HWND sheet = nullptr;
std::unique_ptr<SheetDisplay> display;
CredentialsSheetHost sheet_host;

class SheetDisplay {
public:
    explicit SheetDisplay(HWND window) : window_(window) {
        registration_asker_->set_url(provider_url_);
        registration_asker_->request_registration_url();
        add_picture();
        build_page();
        layout_.show_all();
        update_login_button();
        focus();
    }

    void fill(const std::wstring& username, const std::wstring& password) const {
        username_.set_text(username);
        password_.set_text(password);
        put_caret_at_end(username_);
    }

    void focus() const { SetFocus(username_); }
    void command(WPARAM wparam, LPARAM lparam) const { commands_.dispatch_command(wparam, lparam); }

    // Destroys this object, by way of the completion.
    void login() const {
        if (!credentials_complete()) return;
        const CredentialsSheetHost host = sheet_host;
        host.add_account(FieldText(username_).get(), FieldText(password_).get(), provider_url_, true);
        host.completed(window_);
    }

private:
    void add_picture() {
        const int width = scale_by_dpi(kPictureSize.cx);
        const int height = scale_by_dpi(kPictureSize.cy);
        layout_.background = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | SS_BITMAP, 1, 1, width, height, window_,
                                             nullptr, nullptr, nullptr);
        layout_.add_child(layout_.background);
        picture_ = winui::load_png_resource_bitmap(IDP_HEADER, width, height);
        winui::set_static_bitmap(layout_.background, picture_.get());
    }

    void build_page() {
        winui::page_builder page(window_, {}, {.heading_x = 18, .top = 130, .label_height = 15}, layout_, commands_,
                                 winui::message_font(), winui::message_font());
        username_ = add_field(page, L"Username", 0);
        page.skip(20);
        password_ = add_field(page, L"Password", ES_PASSWORD);
        page.skip(kButtonRowTop - page.current_y());
        page.add_row(5, [this](winui::row& row) { login_ = row.add_button(210, 72, 25, L"Login"); });
        const auto add_link = [this](winui::row& row) {
            link_ = row.add_control(18, 150, 35, L"static", L"Create new account.", SS_NOTIFY);
        };
        page.add_row(35, add_link, /*hidden=*/true);
        page.finish();

        make_hyperlink(link_);
        commands_.add(login_, BN_CLICKED, [this] { login(); });
        commands_.add(link_, STN_CLICKED, [this] { open_registration_url(); });
    }

    winui::control_ref add_field(winui::page_builder& page, const wchar_t* caption, DWORD style) {
        winui::control_ref field;
        page.add_row(15, [&](winui::row& row) { row.add_label(18, 266, caption); });
        page.skip(5);
        page.add_row(20, [&](winui::row& row) {
            field = row.add_control(18, 266, 20, L"edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | style);
        });
        SetWindowSubclass(field, field_proc, 0, reinterpret_cast<DWORD_PTR>(this));
        commands_.add(field, EN_CHANGE, [this, field] {
            clean_field(field);
            update_login_button();
        });
        return field;
    }

    // Pasted credentials often bring blanks and line breaks along.
    static void clean_field(winui::control_ref field) {
        const FieldText text(field);
        if (!text.had_white_space()) return;
        field.set_text(text.get());
        put_caret_at_end(field);
        SetFocus(field);
    }

    bool credentials_complete() const {
        return GetWindowTextLengthW(username_) > 0 && GetWindowTextLengthW(password_) > 0 &&
               is_web_address(provider_url_);
    }

    void update_login_button() const { login_.enable(credentials_complete()); }

    // The request may have found another API host that answers; the sign-in goes there too.
    void show_registration_link() {
        provider_url_ = registration_asker_->url();
        update_login_button();
        if (!registration_asker_->registration_url().empty()) link_.show(true);
    }

    void open_registration_url() const {
        const std::wstring received = utf8_to_wstring(registration_asker_->registration_url());
        const std::wstring address = normalize_http_url(received);
        if (address.empty())
            return Logger::print(L"Ignoring registration URL without a web scheme: %s", received.c_str());
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }

    // Enter signs in when it is released in the field in which it was pressed, so the Enter that closed a box does not.
    static LRESULT CALLBACK field_proc(HWND field, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                       DWORD_PTR data) noexcept {
        auto& self = *reinterpret_cast<SheetDisplay*>(data);
        if (message == WM_NCDESTROY) RemoveWindowSubclass(field, field_proc, id);
        if (message == WM_KILLFOCUS) self.enter_is_down_ = false;
        if (wparam == VK_RETURN) {
            if (message == WM_GETDLGCODE) return DefSubclassProc(field, message, wparam, lparam) | DLGC_WANTALLKEYS;
            if (message == WM_CHAR && self.credentials_complete()) return 0;
            if (message == WM_KEYDOWN) self.enter_is_down_ = true;
            if (message == WM_KEYUP && std::exchange(self.enter_is_down_, false))
                PostMessageW(self.window_, kLoginMessage, 0, 0);
        }
        return DefSubclassProc(field, message, wparam, lparam);
    }

    static void registration_url_arrived(Notification) {
        dispatch_async(get_main_queue(), [] {
            if (display) display->show_registration_link();
        });
    }

    HWND window_;
    std::string provider_url_ = current_api_base_url();
    std::shared_ptr<APIServer> registration_asker_ = std::make_shared<APIServer>(Logger::instance());
    bool enter_is_down_ = false;
    winui::Bitmap picture_;
    winui::command_map commands_;
    winui::layout layout_;
    winui::control_ref username_;
    winui::control_ref password_;
    winui::control_ref login_;
    winui::control_ref link_;
    Observation registration_{kGotRegistrationURL, registration_url_arrived};
};

LRESULT CALLBACK apiserver_credentials_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_CREATE) display = std::make_unique<SheetDisplay>(window);
    if (!display) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_SETFOCUS: display->focus(); return 0;
        case WM_COMMAND: display->command(wparam, lparam); return 0;
        case kLoginMessage: display->login(); return 0;
    }
    return winui::default_window_proc(window, message, wparam, lparam);
}

}  // namespace

HWND apiserver_credentials_create(const std::wstring& username, const std::wstring& password,
                                  CredentialsSheetHost host) {
    apiserver_credentials_close();
    sheet_host = std::move(host);
    if (!winui::register_window_class(kClassName, apiserver_credentials_window_proc)) {
        show_error_box(L"Failed to register window class\n\nCode V34A52");
        return nullptr;
    }
    // As a control parent it lets the main window's dialog navigation move among its fields.
    sheet = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"API server credentials", WS_CHILD, 0, 0,
                            scale_by_dpi(kSize.cx), scale_by_dpi(kSize.cy), winui::main_window(), nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!sheet) show_error_box(L"No sheet: %d\n\nCode V34A52", GetLastError());
    if (sheet) display->fill(username, password);
    return sheet;
}

void apiserver_credentials_show() {
    if (!sheet) return;
    winui::bring_to_front(sheet);
    if (!IsChild(sheet, GetFocus())) display->focus();
}

void apiserver_credentials_close() {
    display.reset();
    winui::destroy_window(sheet, kClassName);
}
