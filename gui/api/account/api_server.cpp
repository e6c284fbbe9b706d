// An account's identity and state, and the means by which its steps are queued.
#include "gui/api/account/api_server.h"

#include "common/utf.h"
#include "gui/api/network_environment.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/notification_names.h"
#include "gui/settings/credentials.h"
#include "gui/settings/providers.h"

namespace {

constexpr std::chrono::seconds kConnectivityPoll{2};

std::optional<TimeValue> if_in_future(TimeValue time) {
    return time > current_time_value() ? std::optional(time) : std::nullopt;
}

}  // namespace

APIServer::APIServer(APIServerLogDelegate* log_delegate)
    : log_(log_delegate),
      queue_(make_dispatch_queue("com.zembric.apiserver")),
      group_(make_dispatch_group()),
      timers_(std::make_shared<AccountTimers>(queue_)),
      configuration_(log_) {}

std::wstring APIServer::display_name() const {
    const std::lock_guard lock(state_lock_);
    return name_.empty() ? credentials_.username + L"@" + common::to_wide(credentials_.api_url) : name_;
}

bool APIServer::set_url(std::string url) {
    if (url.empty()) return false;
    const std::lock_guard lock(state_lock_);
    const bool changes = !credentials_.api_url.empty() && credentials_.api_url != url;
    if (changes) {
        settings_update_provider_url(*this, url);
        settings_forget_account(*this);
    }
    credentials_.api_url = std::move(url);
    if (changes) settings_store_account(*this);
    return changes;
}

void APIServer::set_name(std::wstring name) {
    const std::lock_guard lock(state_lock_);
    const bool renames = !name_.empty() && !name.empty();
    name_ = std::move(name);
    if (renames) announce_change();
}

void APIServer::set_status_text(std::wstring text) {
    const std::lock_guard lock(state_lock_);
    if (text == status_text_) return;
    status_text_ = std::move(text);
    announce_change();
}

std::optional<TimeValue> APIServer::next_update_time() const {
    return if_in_future(read(next_update_time_));
}

std::optional<TimeValue> APIServer::next_retry_time() const {
    return state_ == APIServerState::LOGGING_IN ? if_in_future(read(next_login_retry_time_)) : next_update_time();
}

void APIServer::create_protocol() {
    const std::lock_guard lock(state_lock_);
    protocol_.store(std::make_shared<LumrelProtocol>(shared_from_this(), host_pins_, log_));
}

void APIServer::set_state(APIServerState state) {
    const std::lock_guard lock(state_lock_);
    if (state_.exchange(state) != state) announce_change();
}

void APIServer::announce_change() {
    post_notification(this, kConfigurationChanged);
}

dispatch_job APIServer::while_alive(Step step) {
    return [weak = weak_from_this(), step = std::move(step)] {
        if (const auto account = weak.lock()) step(*account);
    };
}

void APIServer::queue_unless_logging_out(dispatch_queue& queue, Step step) {
    group_->dispatch_async(queue, while_alive([step = std::move(step)](APIServer& account) {
                               if (!account.logging_out_) step(account);
                           }));
}

void APIServer::schedule_timer(AccountTimer timer, Seconds delay, Step step) {
    timers_->schedule_timer(timer, delay, while_alive(std::move(step)));
}

// The protocol, when a request can go out now. Without a network, `send` is tried again shortly.
std::shared_ptr<LumrelProtocol> APIServer::protocol_once_online(AccountTimer timer, Step send) {
    timers_->cancel_timer(timer);
    if (stopped_ || logging_out_) return nullptr;
    if (network_environment().is_internet_available()) return protocol();
    schedule_timer(timer, kConnectivityPoll, std::move(send));
    return nullptr;
}
