// Activation, logout and the stop at quit.
#include "gui/api/account/api_server.h"
#include "gui/api/network_environment.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/settings/credentials.h"
#include "gui/settings/providers.h"

using enum APIServerState;

void APIServer::set_active(bool active) {
    const std::lock_guard lock(state_lock_);
    if (active_.exchange(active) == active || !active) return;
    stopped_ = false;
    log_in_if_offline();
    settings_register_provider(*this);
}

void APIServer::activate_or_login() {
    const std::lock_guard lock(state_lock_);
    active_ ? log_in_if_offline() : set_active(true);
}

void APIServer::log_in_if_offline() {
    if (state_ != OFFLINE || credentials_.username.empty()) return;
    stopped_ = false;
    load_configuration();
    first_login_pending_ = true;
    login_with_delegate(api_server_delegate());
}

void APIServer::login_with_delegate(APIServerDelegate* delegate) {
    const std::lock_guard lock(state_lock_);
    delegate_ = delegate;
    if (credentials_.api_url.empty() || credentials_.username.empty() || state_ == LOGGING_IN) return;
    set_state(LOGGING_IN);
    dispatch_async(*queue_, while_alive(&APIServer::start_login));
}

void APIServer::revive_from(const APIServer& other) {
    const Credentials entered = other.credentials();
    const std::lock_guard lock(state_lock_);
    if (state_ != OFFLINE) return;
    if (!entered.password.empty()) credentials_.password = entered.password;
    credentials_.tokens.refresh_token = entered.tokens.refresh_token;
    if (other.is_branded()) branded_ = true;
    set_url(entered.api_url);
    settings_store_account(*this);
    activate_or_login();
}

void APIServer::logout_with_completion(std::function<void()> completion) {
    dispatch_async(get_global_queue(), [weak = weak_from_this(), completion = std::move(completion)] {
        const auto account = weak.lock();
        if (!account || !account->log_out(completion)) completion();
    });
}

// On a background thread, because it waits for the account's queue. True when the completion was left to a LOGOUT.
bool APIServer::log_out(const std::function<void()>& completion) {
    cancel_requests_before_logout();
    APIServerState previous = OFFLINE;
    dispatch_sync(*queue_, [&] { previous = begin_logout(completion); });

    const bool has_session = previous == ONLINE || previous == UPDATING;
    const auto current = protocol();
    if (current && (has_session || previous == LOGGING_IN)) current->set_enabled(true);
    group_->wait();

    if (has_session) dispatch_async(*queue_, while_alive(&APIServer::send_logout));
    return has_session;
}

// The logout waits for the account's queue, which may be reading a reply, and cancels the requests once it has
// begun. Cancelled now, the reading ends at once. Under the state lock, so that the LOGOUT of a logout begun meanwhile
// is not cancelled.
void APIServer::cancel_requests_before_logout() {
    const std::lock_guard lock(state_lock_);
    if (state_ == OFFLINE || state_ == LOGGING_OUT) return;
    if (const auto current = protocol()) current->cancel_requests();
}

// Returns the state that it found.
APIServerState APIServer::begin_logout(const std::function<void()>& completion) {
    const std::lock_guard lock(state_lock_);
    const APIServerState previous = state_;
    if (previous == OFFLINE || previous == LOGGING_OUT) return previous;
    user_update_pending_ = false;
    logging_out_ = true;
    timers_->cancel_timers();
    if (previous != LOGGING_IN) logout_completion_ = completion;
    set_state(LOGGING_OUT);
    return previous;
}

void APIServer::send_logout() {
    if (network_environment().is_internet_available() && !stopped_) return protocol()->send_logout();
    protocol_did_logout(make_error(0, ""));
}

// Whatever the server said, the account is logged out here.
void APIServer::protocol_did_logout(const ErrorPtr&) {
    const std::lock_guard lock(state_lock_);
    forget_session();
    settings_delete_provider_entry(*this);
    settings_forget_account(*this);
    set_active(false);
    log_.progress("Logged out");
    set_state(OFFLINE);

    // The protocol goes with the session, so that a later login does not find it disabled.
    dispatch_async(get_global_queue(),
                   [ended = protocol_.exchange(nullptr), completion = std::exchange(logout_completion_, {})] {
                       ended->set_enabled(false);
                       completion();
                   });
}

void APIServer::forget_session() {
    logging_out_ = false;
    first_login_pending_ = true;
    message_in_flight_ = info_in_flight_ = refreshed_login_done_ = false;
    forget_wanted_update();

    credentials_.tokens = {};
    configuration_.servers.clear();
    set_selected_server_id("");
    last_update_error_.clear();
    suspension_ = SuspensionReason::none;
    suspension_text_.clear();
}

void APIServer::cancel_requests() {
    if (const auto current = protocol()) current->set_enabled(false);
}

void APIServer::stop() {
    stopped_ = true;
    timers_->cancel_timers();
    cancel_requests();
}
