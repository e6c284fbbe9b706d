// The login: HELLO, then LOGIN with the password or REFRESH with the token.
#include <stdexcept>

#include "common/utf.h"
#include "gui/api/account/api_server.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/settings/providers.h"

using enum APIServerState;

void APIServer::start_login() {
    if (logging_out_ || state_ != LOGGING_IN) return;
    timers_->cancel_timer(AccountTimer::login_retry);
    try {
        if (!has_protocol()) create_protocol();
    } catch (const std::invalid_argument&) {
        return protocol_did_hello(
            make_error(kErrorInsecureUrl, "connection to API server must use a secure connection (HTTPS)"));
    }
    send_hello();
}

void APIServer::send_hello() {
    if (const auto ready = protocol_once_online(AccountTimer::hello, &APIServer::send_hello)) ready->send_hello();
}

void APIServer::send_credentials() {
    refresh_token().empty() ? send_login() : send_refresh();
}

void APIServer::send_login() {
    if (const auto ready = protocol_once_online(AccountTimer::login, &APIServer::send_login)) ready->send_login();
}

void APIServer::send_refresh() {
    if (const auto ready = protocol_once_online(AccountTimer::refresh, &APIServer::send_refresh)) ready->send_refresh();
}

void APIServer::login_with_refresh_token() {
    update_after_login_ = true;
    refreshed_login_ = true;
    set_state(LOGGING_IN);
    send_refresh();
}

void APIServer::protocol_did_hello(const ErrorPtr& error) {
    if (logging_out_) return;
    if (!error) return hello_succeeded(protocol()->service());
    if (!handle_redirect_or_suspension(error)) hello_failed(error);
}

void APIServer::hello_succeeded(const ServiceDescription& service) {
    if (!service.contact.empty()) set_share_address(service.contact);
    write(name_, service.title);

    const auto duplicate = delegate().find_duplicate_account(shared_from_this(), username(), service.identification);
    if (duplicate) return give_way_to(*duplicate);

    {
        const std::lock_guard lock(state_lock_);
        settings_update_provider_identification(*this, service.identification);
        identification_ = service.identification;
        host_pins_ = service.host_pins;
    }
    send_credentials();
}

void APIServer::give_way_to(APIServer& duplicate) {
    if (duplicate.state() == OFFLINE) {
        log_.progress("API server: login identifies as existing account %s; reviving it",
                      common::to_utf8(username()).c_str());
        duplicate.revive_from(*this);
        return delegate().forget_account(shared_from_this());
    }
    dispatch_async(get_main_queue(), while_alive(&APIServer::report_duplicate));
}

void APIServer::report_duplicate() {
    delegate().show_account_error_box(
        L"Duplicate account",
        L"There is already an account with this username. Duplicate account will be removed.\n\nCode V34A37");
    delegate().appdelegate_login_failed(shared_from_this(), make_error(kErrorDuplicateAccount, "Duplicate account"));
}

void APIServer::hello_failed(const ErrorPtr& error) {
    if (!is_hold_off(*error)) log_.failure("Login attempt failed: %s", error->text.c_str());
    if (!is_final(*error) && is_api_failure(*error)) switch_api_url();

    if (is_final(*error) || !can_retry_login()) {
        set_state(OFFLINE);
    } else {
        if (!is_hold_off(*error)) {
            log_.failure("Warning: %s. Will retry in %d.0 seconds", error->text.c_str(),
                         static_cast<int>(schedule_.login_retry_delay(Seconds::zero()).count()));
        }
        retry_login(*error);
    }
    if (!is_hold_off(*error)) report_login_failure(error);
}

void APIServer::protocol_did_login(const ErrorPtr& error) {
    if (logging_out_) return;
    if (!error) return login_succeeded();
    if (!handle_redirect_or_suspension(error)) login_failed(error);
}

void APIServer::login_succeeded() {
    const bool update_wanted = std::exchange(update_after_login_, false);
    refreshed_login_done_ = std::exchange(refreshed_login_, false);
    if (!update_wanted) user_update_pending_ = false;
    settings_register_provider(*this);
    set_state(ONLINE);

    const bool is_first_login = first_login_pending_.exchange(false);
    if (is_first_login) {
        dispatch_async(get_main_queue(), while_alive([](APIServer& account) {
                           account.delegate().appdelegate_login_failed(account.shared_from_this(), nullptr);
                       }));
    }
    if (is_first_login || update_wanted) queue_unless_logging_out(*queue_, &APIServer::update_now);
}

void APIServer::login_failed(const ErrorPtr& error) {
    if (!is_hold_off(*error)) log_.failure("Login attempt failed: %s", error->text.c_str());
    if (is_api_failure(*error)) switch_api_url();

    const bool is_refusal = error->code / 100 == 4 && !is_hold_off(*error);
    if (is_refusal && delegate().appdelegate_login_failed(shared_from_this(), error)) return forget_wanted_update();

    if (is_final(*error) || !can_retry_login()) {
        forget_wanted_update();
        return set_state(OFFLINE);
    }
    if (user_update_pending_.exchange(false)) announce_change();
    retry_login(*error);
}

bool APIServer::handle_redirect_or_suspension(const ErrorPtr& error) {
    if (follows_redirect(*error)) {
        queue_unless_logging_out(*queue_, &APIServer::start_login);
        return true;
    }
    if (error->code != kErrorSuspended) return false;
    login_suspended(error);
    return true;
}

void APIServer::login_suspended(const ErrorPtr& error) {
    if (refresh_token().empty()) {
        log_.failure("[%s] Login attempt failed: account suspended (%s): %s",
                     suspension_reason_message_code(error->suspension_reason),
                     suspension_reason_name(error->suspension_reason), error->text.c_str());
        forget_wanted_update();
        set_state(OFFLINE);
        return report_login_failure(error);
    }
    const bool changed = set_suspension(*error);
    user_update_pending_ = false;
    announce_change();
    schedule_login_retry(regular_interval(server_interval()));
    signal_suspension(error, changed);
}

void APIServer::retry_login(const Error& error) {
    const Seconds hold_off = hold_off_seconds(error, /*during_update=*/false);
    if (is_hold_off(error)) {
        log_.progress("Logging in too quickly; retrying in %d seconds",
                      static_cast<int>(schedule_.login_retry_delay(hold_off).count()));
    }
    schedule_login_retry(hold_off);
}

bool APIServer::can_retry_login() const {
    const Credentials held = credentials();
    return !held.tokens.refresh_token.empty() || (!held.username.empty() && !held.password.empty());
}

void APIServer::forget_wanted_update() {
    update_after_login_ = false;
    refreshed_login_ = false;
    user_update_pending_ = false;
}

void APIServer::report_login_failure(const ErrorPtr& error) {
    queue_unless_logging_out(get_main_queue(), [error](APIServer& account) {
        account.delegate().appdelegate_login_failed(account.shared_from_this(), error);
    });
}
