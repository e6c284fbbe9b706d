// What logins and updates share when they fail: waits, redirects, other API hosts and suspensions.
#include "common/utf.h"
#include "gui/api/account/api_base_urls.h"
#include "gui/api/account/api_server.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/settings/providers.h"

namespace {

constexpr int kMaxRedirects = 15;

TimeValue time_after(std::chrono::seconds delay) {
    return current_time_value() + delay.count() * kTimeValuesPerSecond;
}

}  // namespace

// For example "2026-03-03 08:05:01 +0100".
std::string APIServer::time_text(TimeValue time) {
    const std::string local = format_time(time, /*with_milliseconds=*/false, ' ', /*with_utc_offset=*/false);
    const long long offset = (parse_time_seconds(local) - time / kTimeValuesPerSecond) / 60;
    const long long minutes = std::abs(offset);
    return common::format("%s %c%02lld%02lld", local.c_str(), offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

APIServer::Seconds APIServer::server_interval() const {
    const auto current = protocol();
    return current ? current->update_interval() : Seconds::zero();
}

TimeValue APIServer::schedule_update(Seconds requested) {
    const Seconds delay = schedule_.update_interval(server_interval(), requested);
    schedule_.count_update();
    schedule_timer(AccountTimer::update, delay, &APIServer::begin_update_cycle);
    const TimeValue time = time_after(delay);
    write(next_update_time_, time);
    return time;
}

void APIServer::schedule_update_retry(Seconds requested) {
    log_.progress("Retrying configuration fetch at %s", time_text(schedule_update(requested)).c_str());
}

void APIServer::schedule_login_retry(Seconds requested) {
    const Seconds delay = schedule_.login_retry_delay(requested);
    schedule_.count_login_retry();
    schedule_timer(AccountTimer::login_retry, delay, &APIServer::start_login);
    const TimeValue time = time_after(delay);
    write(next_login_retry_time_, time);
    log_.progress("Retrying login at %s", time_text(time).c_str());
}

APIServer::Seconds APIServer::hold_off_seconds(const Error& error, bool during_update) const {
    const Seconds hold_off = during_update ? update_hold_off(error, server_interval()) : login_hold_off(error);
    if (hold_off != Seconds::zero()) {
        log_.progress("API server asked to hold off for %u seconds", static_cast<unsigned>(hold_off.count()));
    }
    return hold_off;
}

// The protocol has made the target the account's URL already; true when the step should be repeated there.
bool APIServer::follows_redirect(const Error& error) {
    if (!check_redirect_limit(error.code)) return false;
    store_permanent_redirect(error.code);
    return true;
}

bool APIServer::check_redirect_limit(int code) {
    if (code == kErrorMovedPermanently || code == kErrorMovedTemporarily) {
        if (++redirect_count_ < kMaxRedirects) return true;
        log_.progress("API server: reached max number of redirects (%d); aborting", kMaxRedirects);
    }
    redirect_count_ = 0;
    return false;
}

void APIServer::store_permanent_redirect(int code) {
    if (code != kErrorMovedPermanently) return;
    log_.progress("API server: storing permanent redirect to %s", url().c_str());
    settings_update_provider_url(*this, url());
}

bool APIServer::switch_api_url() {
    // The built-in hosts must not get the credentials of another provider's account. An account without a user
    // name has none, and only asks where to sign up.
    if (!branded_ && !username().empty()) return false;
    std::string next = advance_api_base_url();
    log_.progress("Changing API URL %s -> %s", url().c_str(), next.c_str());
    set_url(std::move(next));
    return true;
}

// True when the reason is another than before.
bool APIServer::set_suspension(const Error& error) {
    const SuspensionReason reason =
        error.suspension_reason == SuspensionReason::none ? SuspensionReason::other : error.suspension_reason;
    const std::lock_guard lock(state_lock_);
    suspension_text_ = common::to_wide(error.text);
    log_.failure("[%s] Account suspended (%s): %s", suspension_reason_message_code(reason),
                 suspension_reason_name(reason), error.text.c_str());
    return std::exchange(suspension_, reason) != reason;
}

void APIServer::clear_suspension() {
    const std::lock_guard lock(state_lock_);
    suspension_text_.clear();
    if (std::exchange(suspension_, SuspensionReason::none) == SuspensionReason::none) return;
    log_.progress("Account no longer suspended: the API server sent the configuration");
    announce_change();
}

void APIServer::signal_suspension(const ErrorPtr& error, bool changed) {
    queue_unless_logging_out(get_main_queue(), [error, changed](APIServer& account) {
        account.delegate().appdelegate_account_suspended(account.shared_from_this(), error, changed);
    });
}
