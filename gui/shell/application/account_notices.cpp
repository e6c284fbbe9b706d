#include "gui/shell/application/account_notices.h"

#include "gui/api/protocol/error_codes.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/product.h"
#include "gui/runtime/text.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/accounts/login_failure.h"
#include "gui/shell/accounts/logout.h"
#include "gui/shell/application/updater.h"
#include "gui/shell/main_window/main_window.h"
#include "gui/shell/main_window/tray_icon.h"
#include "gui/winui/error_boxes.h"
#include "gui/winui/window.h"

namespace {

constexpr wchar_t kSuspensionAdvice[] =
    L"\n\nThe app keeps your settings and server list, and checks the account again on its normal schedule. It works "
    L"again as soon as your provider restores the account.";

struct Alert {
    const wchar_t* title;
    std::wstring text;
    const wchar_t* advice;  // for which a balloon has no room
    std::wstring code_line;
};

// One box of a kind at a time.
void show_alert(const Alert& alert, std::atomic<bool>& showing) {
    if (is_main_window_hidden()) return show_tray_balloon(alert.title, alert.text, alert.code_line);
    if (showing.exchange(true)) return;
    MessageBoxW(winui::main_window(), (alert.text + alert.advice + alert.code_line).c_str(), alert.title,
                MB_ICONWARNING);
    showing = false;
}

std::wstring code_line(const char* code) {
    return utf8_to_wstring(message_code_suffix(code));
}

// Collecting waits for the connections, which neither the main thread nor an account's queue may do.
void disconnect_in_background() {
    dispatch_async(get_global_queue(), [] { ConnectionDispatcher::instance()->collect_all(false); });
}

LoginFailureReaction login_succeeded(bool has_refresh_token) {
    dispatch_async(get_main_queue(), show_window);
    return {.status_text = "", .forget_account = !has_refresh_token};
}

}  // namespace

bool AccountNotices::appdelegate_login_failed(const Account& account, const ErrorPtr& error) {
    if (!account || application_quitting) return false;
    const bool has_token = !account->refresh_token().empty();
    const LoginFailureReaction reaction =
        error ? react_to_login_failure(*error, has_token) : login_succeeded(has_token);
    if (reaction.status_text) {
        const std::wstring text = utf8_to_wstring(*reaction.status_text);
        account->set_status_text(text);
        if (!text.empty()) DisplayError::DisplayAPIErrorWithURL(text, reaction.link);
    }

    const int code = error ? error->code : 0;
    if (reaction.forget_account) {
        log_out_account(account);
    } else if (code == kErrorNetworkAuthentication) {
        disconnect_in_background();
    }
    if (code == kErrorVersionTooOld) check_update_with_ui();
    return reaction.forget_account;
}

void AccountNotices::appdelegate_account_suspended(const Account& account, const ErrorPtr& error, bool changed) {
    if (!account || !error || application_quitting) return;
    const Alert alert{L"Account suspended", utf8_to_wstring(error->text), kSuspensionAdvice,
                      code_line(suspension_reason_message_code(error->suspension_reason))};
    account->set_status_text(L"Account suspended: " + alert.text + alert.code_line);
    if (changed) show_alert(alert, suspension_showing_);
}

void AccountNotices::appdelegate_captive_portal(const Account& account, const ErrorPtr& error) {
    if (!error) {
        account->set_status_text(L"");
    } else if (error->code == kErrorNetworkAuthentication) {
        const std::wstring text = utf8_to_wstring(kCaptivePortalText);
        account->set_status_text(text);
        disconnect_in_background();
        DisplayError::DisplayAPIErrorWithURL(text, "");
    } else if (error->code == kErrorDeviceLimit) {
        const Alert alert{L"Device limit reached", utf8_to_wstring(error->text), L"", code_line("V34A34")};
        account->set_status_text(alert.text + alert.code_line);
        show_alert(alert, device_limit_showing_);
    }
}

void AccountNotices::show_account_error_box(const wchar_t* title, const wchar_t* text) {
    MessageBoxW(winui::main_window(), text, title, MB_ICONERROR);
}

Account AccountNotices::find_duplicate_account(const Account& asking, const std::wstring& username,
                                               const std::string& identification) {
    return ::find_duplicate_account(asking, username, identification);
}

void AccountNotices::forget_account(const Account& account) {
    ::forget_account(account);
}
