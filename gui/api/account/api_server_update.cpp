// The update cycle: MESSAGE when the service offers it, then INFO, and the ways in which it ends.
#include "common/utf.h"
#include "gui/api/account/api_server.h"
#include "gui/api/protocol/lumrel_protocol.h"

using enum APIServerState;

namespace {

std::wstring error_text(const ErrorPtr& error) {
    return error && !error->text.empty() ? common::to_wide(error->text) : L"Unknown error";
}

}  // namespace

void APIServer::update_configuration() {
    if (active_) queue_unless_logging_out(*queue_, &APIServer::update_for_user);
}

void APIServer::update_for_user() {
    user_update_pending_ = true;
    if (state_ != LOGGING_IN) return update_now();
    update_after_login_ = true;
    if (timers_->is_armed(AccountTimer::login_retry) && suspension() != SuspensionReason::none) start_login();
}

void APIServer::update_now() {
    schedule_update(Seconds::zero());
    begin_update_cycle();
}

void APIServer::begin_update_cycle() {
    const auto current = protocol();
    if (!current || message_in_flight_ || info_in_flight_) return;
    schedule_.set_last_fetch_succeeded(false);
    set_state(UPDATING);
    current->supports_action("message") ? send_message_request() : send_info();
}

void APIServer::send_message_request() {
    const auto ready = protocol_once_online(AccountTimer::message, &APIServer::send_message_request);
    if (!ready) return;
    message_in_flight_ = true;
    ready->send_message(last_displayed_alert_id());
}

void APIServer::send_info() {
    if (info_in_flight_) return timers_->cancel_timer(AccountTimer::info);
    const auto ready = protocol_once_online(AccountTimer::info, &APIServer::send_info);
    if (!ready) return;
    info_in_flight_ = true;
    set_state(UPDATING);
    ready->send_info({});
}

void APIServer::protocol_did_message(const MessageReply& reply) {
    message_in_flight_ = false;
    if (!takes_update_reply()) return;
    const ErrorPtr& error = reply.error;
    if (!error) return merge_message(reply);

    const bool after_refreshed_login = std::exchange(refreshed_login_done_, false);
    if (follows_redirect(*error)) return send_info();
    if (handle_update_refusal(error, after_refreshed_login)) return;

    if (is_api_failure(*error)) switch_api_url();
    warn_of_update_failure(*error);
    report_update(error);
    update_failed(error);
}

void APIServer::protocol_did_info(InfoReply reply) {
    info_in_flight_ = false;
    if (!takes_update_reply()) return;
    const bool after_refreshed_login = std::exchange(refreshed_login_done_, false);
    const ErrorPtr error = reply.error;
    if (!error) {
        schedule_.set_last_fetch_succeeded(true);
        clear_suspension();
        return merge_info(std::move(reply));
    }

    if (follows_redirect(*error)) {
        set_state(ONLINE);
        return send_info();
    }
    if (reply.servers.empty()) schedule_.set_last_fetch_succeeded(false);  // a good MESSAGE does not make up for it
    if (handle_update_refusal(error, after_refreshed_login)) return;

    if (is_api_failure(*error)) switch_api_url();
    if (error->code != kErrorNoConnection) warn_of_update_failure(*error);
    if (error->code != kErrorServerFault) return merge_info(std::move(reply));
    end_update_cycle(error, Seconds::zero(), /*success=*/false, /*notify=*/true);
}

bool APIServer::takes_update_reply() {
    if (!logging_out_ && state_ == UPDATING) return true;
    user_update_pending_ = false;
    schedule_.set_last_fetch_succeeded(true);
    return false;
}

// The server works, but will not serve this account now. False for any other error.
bool APIServer::handle_update_refusal(const ErrorPtr& error, bool after_refreshed_login) {
    switch (error->code) {
        case kErrorSuspended: {
            const bool changed = set_suspension(*error);
            end_update_cycle(error, Seconds::zero(), /*success=*/true, /*notify=*/false);
            signal_suspension(error, changed);
            return true;
        }
        case kErrorForbidden:
            if (after_refreshed_login) {
                log_.failure("Access refused again after a refreshed login; retrying later");
                update_failed(error);
            } else {
                login_with_refresh_token();
            }
            return true;
        case kErrorTooManyRequests:
        case kErrorDeviceLimit: {
            log_.failure("Error %d: %s", error->code, error->text.c_str());
            const bool is_on_screen = error->code == kErrorDeviceLimit && delegate().is_device_limit_alert_showing();
            end_update_cycle(error, hold_off_seconds(*error, /*during_update=*/true), /*success=*/true, !is_on_screen);
            return true;
        }
        default: return false;
    }
}

void APIServer::warn_of_update_failure(const Error& error) {
    if (error.code == kErrorNoConnection || error.code == kErrorCorruptReply || error.code == kErrorServerFault) {
        log_.failure("Warning: %s. Will retry in %d.0 seconds.", error.text.c_str(),
                     static_cast<int>(schedule_.update_interval(server_interval(), Seconds::zero()).count()));
    } else {
        log_.failure("Warning %d: %s", error.code, error.text.c_str());
    }
}

void APIServer::complete_update_cycle() {
    const std::lock_guard lock(state_lock_);
    last_update_error_.clear();
    configuration_.last_successful_update = current_time_value();
    user_update_pending_ = false;
    refreshed_login_done_ = false;
    set_state(ONLINE);
}

void APIServer::end_update_cycle(const ErrorPtr& error, Seconds next, bool success, bool notify) {
    const std::lock_guard lock(state_lock_);
    if (success) schedule_.set_last_fetch_succeeded(true);
    last_update_error_ = success ? L"" : error_text(error);
    user_update_pending_ = false;
    set_state(ONLINE);
    schedule_update_retry(next);
    if (notify) report_update(error);
}

void APIServer::update_failed(const ErrorPtr& error) {
    end_update_cycle(error, Seconds::zero(), /*success=*/false, /*notify=*/false);
}

void APIServer::report_update(const ErrorPtr& error) {
    queue_unless_logging_out(get_main_queue(), [error](APIServer& account) {
        account.delegate().appdelegate_captive_portal(account.shared_from_this(), error);
    });
}
