#include "gui/shell/accounts/logout.h"

#include <condition_variable>

#include "gui/api/account/api_base_urls.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/settings/credentials.h"
#include "gui/settings/providers.h"

namespace {

constexpr std::chrono::seconds kLogoutLimit{60};

struct apiserver_logout_options {
    bool disconnect_first = false;
    bool forget_credentials = false;
    bool advance_api_address = false;
};

// Shared with the completions, which may come after the wait has been given up, or never.
class PendingLogouts {
public:
    explicit PendingLogouts(size_t count) : running_(count) {}

    void finish_one() {
        const std::lock_guard lock(mutex_);
        --running_;
        finished_.notify_all();
    }

    bool wait() {
        std::unique_lock lock(mutex_);
        return finished_.wait_for(lock, kLogoutLimit, [this] { return running_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    size_t running_;
};

void drop_account(const Account& account, const apiserver_logout_options& options) {
    settings_delete_provider_entry(*account);
    if (options.forget_credentials) settings_forget_account(*account);
    if (options.advance_api_address && account->is_branded()) advance_api_base_url();
    AccountsList::instance().remove(account);
    post_notification(account.get(), kConfigurationChanged);
}

void log_out_and_wait(const Account& account, const apiserver_logout_options& options) {
    if (options.disconnect_first) ConnectionDispatcher::instance()->collect_all(true);
    const auto pending = std::make_shared<PendingLogouts>(1);
    account->logout_with_completion([weak = std::weak_ptr(account), options, pending] {
        if (const Account alive = weak.lock()) drop_account(alive, options);
        pending->finish_one();
    });
    if (!pending->wait()) {
        Logger::print(L"Log out did not finish within %lld seconds; it continues in the background",
                      kLogoutLimit.count());
    }
}

void logout_and_forget_apiserver(const Account& account, apiserver_logout_options options) {
    dispatch_async(get_global_queue(), [weak = std::weak_ptr(account), options] {
        if (const Account alive = weak.lock()) log_out_and_wait(alive, options);
    });
}

}  // namespace

void log_out_account(const Account& account) {
    logout_and_forget_apiserver(account, {.disconnect_first = true, .advance_api_address = true});
}

void forget_account(const Account& account) {
    logout_and_forget_apiserver(account, {.forget_credentials = true});
}

void log_out_all_accounts() {
    const Accounts accounts = AccountsList::instance().snapshot();
    const auto pending = std::make_shared<PendingLogouts>(accounts.size());
    for (const Account& account : accounts) account->logout_with_completion([pending] { pending->finish_one(); });
    if (!pending->wait()) Logger::print(L"Not every account logged out within %lld seconds", kLogoutLimit.count());
}
