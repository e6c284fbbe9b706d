// The process-wide list of accounts, and how accounts enter and leave it. Any thread may call anything.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "gui/api/account/api_server.h"

using Account = std::shared_ptr<APIServer>;
using Accounts = std::vector<Account>;

// Its lock is a leaf: callers work on a snapshot, so nothing waits for an account while holding it.
class AccountsList {
public:
    static AccountsList& instance();

    Accounts snapshot() const;
    Account first() const;  // null when there is none

    void append(Account account);
    void remove(const Account& account);

private:
    mutable std::mutex mutex_;
    Accounts accounts_;
};

// Fills the list from the settings, and returns the accounts that the caller is to activate.
Accounts restore_stored_accounts();

// Replaces the first account by a new one and signs that in.
void add_apiserver_account(const std::wstring& username, const std::wstring& password, const std::string& api_url,
                           bool branded);

// Stops every account without logging it out, and empties the list.
void stop_all_accounts();
