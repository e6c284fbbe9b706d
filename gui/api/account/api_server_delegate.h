// What accounts report to the application, and what they ask of it.
#pragma once

#include <memory>
#include <string>

#include "gui/api/error.h"
#include "gui/api/protocol/error_codes.h"

class APIServer;

// None of these is called with a lock of the account held.
class APIServerDelegate {
public:
    using Account = std::shared_ptr<APIServer>;

    virtual ~APIServerDelegate() = default;

    // A null error reports the first good login. Returns true when it has begun to remove the account.
    // Called on the main queue, but for a refused LOGIN or REFRESH on the account's queue.
    virtual bool appdelegate_login_failed(const Account& account, const ErrorPtr& error) = 0;

    // On the main queue.
    virtual void appdelegate_account_suspended(const Account& account, const ErrorPtr& error, bool changed) = 0;
    virtual void appdelegate_captive_portal(const Account& account, const ErrorPtr& error) = 0;  // null: all is well
    virtual void show_account_error_box(const wchar_t* title, const wchar_t* text) = 0;  // owned by the main window

    // On the account's queue, so these must not wait for that account.
    virtual Account find_duplicate_account(const Account& asking, const std::wstring& username,
                                           const std::string& identification) = 0;
    virtual void forget_account(const Account& account) = 0;
    virtual bool is_device_limit_alert_showing() = 0;
};

// The delegate with which activated accounts log in. Set it before the first activation; it must outlive them all.
void set_api_server_delegate(APIServerDelegate* delegate);
APIServerDelegate* api_server_delegate();
