#include "gui/shell/accounts/account_queries.h"

#include <algorithm>

#include "common/utf.h"
#include "gui/api/stored_time.h"
#include "gui/runtime/product.h"
#include "gui/settings/model/server.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kCurrentFor = 24h;
constexpr auto kStaleAfter = 72h;

template <typename Predicate>
Account first_account_that(Predicate matches) {
    const Accounts accounts = AccountsList::instance().snapshot();
    const auto found = std::ranges::find_if(accounts, matches);
    return found == accounts.end() ? nullptr : *found;
}

bool is_in_use(const Account& account) {
    return account->state() != APIServerState::OFFLINE;
}

// Zero when no update is known.
std::chrono::seconds configuration_age() {
    const auto newest = newest_configuration_time();
    return std::chrono::seconds(newest ? (current_time_value() - *newest) / kTimeValuesPerSecond : 0);
}

}  // namespace

bool has_no_accounts() {
    return !application_quitting && !AccountsList::instance().first();
}

APIServerState accounts_activity() {
    using enum APIServerState;
    for (const APIServerState state : {UPDATING, ONLINE, LOGGING_IN, LOGGING_OUT}) {
        if (first_account_that([state](const Account& account) { return account->state() == state; })) return state;
    }
    return OFFLINE;
}

bool any_account_in_use() {
    return first_account_that(is_in_use) != nullptr;
}

bool forced_update_active() {
    return first_account_that(
               [](const Account& account) { return is_in_use(account) && account->user_update_pending(); }) != nullptr;
}

Account first_account_with_update_error() {
    return first_account_that(
        [](const Account& account) { return is_in_use(account) && !account->last_update_error().empty(); });
}

Account first_suspended_account() {
    return first_account_that(
        [](const Account& account) { return is_in_use(account) && account->suspension() != SuspensionReason::none; });
}

Account find_duplicate_account(const Account& asking, const std::wstring& username, const std::string& identification) {
    return first_account_that([&](const Account& other) {
        return other != asking && other->username() == username && other->identification() == identification;
    });
}

std::vector<std::shared_ptr<Server>> all_active_servers() {
    std::vector<std::shared_ptr<Server>> servers;
    for (const Account& account : AccountsList::instance().snapshot()) {
        if (account->is_active()) std::ranges::copy(account->servers(), std::back_inserter(servers));
    }
    return servers;
}

bool any_server_connected() {
    return std::ranges::any_of(all_active_servers(), &Server::is_connected);
}

std::shared_ptr<Connection> find_connection_by_id(const std::wstring& qualified_id) {
    for (const Account& account : AccountsList::instance().snapshot()) {
        for (const auto& server : account->servers()) {
            for (const auto& connection : server->connections()) {
                if (connection->qualified_id() == qualified_id) return connection;
            }
        }
    }
    return nullptr;
}

std::optional<TimeValue> newest_configuration_time() {
    TimeValue newest = 0;
    for (const Account& account : AccountsList::instance().snapshot())
        newest = std::max(newest, account->last_successful_update());
    return newest > 0 ? std::optional(newest) : std::nullopt;
}

bool configuration_is_current() {
    return configuration_age() <= kCurrentFor;
}

bool configuration_is_stale() {
    return configuration_age() > kStaleAfter;
}

std::wstring account_display_name() {
    const Account account = AccountsList::instance().first();
    if (!account) return {};
    const std::wstring provider = account->display_name();
    return provider.empty() ? account->username() : account->username() + L"@" + provider;
}

std::wstring account_expiry_text() {
    const Account account = AccountsList::instance().first();
    const TimeValue expiry =
        account ? time_from_stored_seconds(static_cast<double>(account->account_expiry())).value_or(0) : 0;
    return expiry > 0 ? common::to_wide(format_time(expiry, false, ' ', false)) : std::wstring();
}

std::wstring account_warning_text() {
    const Account account = AccountsList::instance().first();
    return account ? account->status_text() : std::wstring();
}

std::vector<provider_share> collect_provider_shares() {
    std::vector<provider_share> shares;
    for (const Account& account : AccountsList::instance().snapshot()) {
        provider_share share{account->display_name(), account->share_address()};
        if (!share.address.empty()) shares.push_back(std::move(share));
    }
    return shares;
}
