// The application as the accounts' delegate: their news becomes status texts, boxes, and balloons while the window is
// hidden.
#pragma once

#include <atomic>

#include "gui/api/account/api_server_delegate.h"

class AccountNotices final : public APIServerDelegate {
public:
    bool appdelegate_login_failed(const Account& account, const ErrorPtr& error) override;
    void appdelegate_account_suspended(const Account& account, const ErrorPtr& error, bool changed) override;
    void appdelegate_captive_portal(const Account& account, const ErrorPtr& error) override;
    void show_account_error_box(const wchar_t* title, const wchar_t* text) override;
    Account find_duplicate_account(const Account& asking, const std::wstring& username,
                                   const std::string& identification) override;
    void forget_account(const Account& account) override;
    bool is_device_limit_alert_showing() override { return device_limit_showing_; }

private:
    std::atomic<bool> device_limit_showing_ = false;
    std::atomic<bool> suspension_showing_ = false;
};
