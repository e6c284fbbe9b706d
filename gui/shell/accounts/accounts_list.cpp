#include "gui/shell/accounts/accounts_list.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/runtime/text.h"
#include "gui/settings/providers.h"

namespace {

bool is_true(const nlohmann::json& entry, const char* key) {
    return entry.contains(key) && entry[key] == true;
}

// Null for a malformed entry.
Account account_from(const nlohmann::json& entry) {
    for (const char* key : {"URL", "username", "refreshToken", "name", "identification"}) {
        if (!entry.contains(key) || !entry[key].is_string()) return nullptr;
    }
    const auto text = [&](const char* key) { return entry[key].get<std::string>(); };
    const bool branded = is_true(entry, "branded");

    auto account = std::make_shared<APIServer>(Logger::instance());
    account->set_url(text("URL"));
    account->set_username(utf8_to_wstring(text("username")));
    account->set_refresh_token(text("refreshToken"));
    account->set_identification(text("identification"));
    account->set_name(branded && text("name").empty() ? kBrandName : utf8_to_wstring(text("name")));
    account->set_branded(branded);
    return account;
}

}  // namespace

AccountsList& AccountsList::instance() {
    static auto* const list = new AccountsList;
    return *list;
}

Accounts AccountsList::snapshot() const {
    const std::lock_guard lock(mutex_);
    return accounts_;
}

Account AccountsList::first() const {
    const std::lock_guard lock(mutex_);
    return accounts_.empty() ? nullptr : accounts_.front();
}

void AccountsList::append(Account account) {
    const std::lock_guard lock(mutex_);
    accounts_.push_back(std::move(account));
}

// The caller's reference keeps the account from being destroyed under the lock.
void AccountsList::remove(const Account& account) {
    const std::lock_guard lock(mutex_);
    std::erase(accounts_, account);
}

Accounts restore_stored_accounts() {
    Accounts restored;
    Accounts abandoned;
    for (const nlohmann::json& entry : settings_get_providers()) {
        if (const Account account = account_from(entry)) {
            (account->is_branded() || is_true(entry, "active") ? restored : abandoned).push_back(account);
        }
    }
    for (const Account& account : restored) AccountsList::instance().append(account);
    for (const Account& account : abandoned) settings_delete_provider_entry(*account);
    return restored;
}

void add_apiserver_account(const std::wstring& username, const std::wstring& password, const std::string& api_url,
                           bool branded) {
    const auto account = std::make_shared<APIServer>(Logger::instance());
    account->set_url(api_url);
    account->set_username(username);
    account->set_password(password);
    account->set_branded(branded);

    // In this order the list is never seen empty, which would bring the sign-in sheet back.
    AccountsList& list = AccountsList::instance();
    const Account replaced = list.first();
    list.append(account);
    list.remove(replaced);
    account->set_active(true);
}

void stop_all_accounts() {
    for (const Account& account : AccountsList::instance().snapshot()) {
        account->stop();
        AccountsList::instance().remove(account);
    }
}
