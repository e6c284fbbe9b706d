// Asking the API server where a new user can sign up.
#include <stdexcept>

#include "gui/api/account/api_server.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/notification_names.h"

namespace {

constexpr int kMaxFailures = 10;

}  // namespace

void APIServer::request_registration_url() {
    if (url().empty()) return;
    try {
        create_protocol();
    } catch (const std::invalid_argument& refusal) {
        fatal_error_exit(L"Fatal error", L"Unable to connect to API server: %S\n\nCode V34A2F", refusal.what());
    }
    dispatch_async(*queue_, while_alive(&APIServer::send_registration_url_request));
}

void APIServer::send_registration_url_request() {
    const auto ready = protocol_once_online(AccountTimer::registration_url, &APIServer::send_registration_url_request);
    if (ready) ready->send_registration_url();
}

void APIServer::protocol_did_registration_url(std::string url, const ErrorPtr& error) {
    if (logging_out_) return;
    if (error && ++registration_url_failures_ < kMaxFailures) {
        if (has_another_url_to_try(*error)) return send_registration_url_request();
        log_.failure("%s", error->text.c_str());
    }
    write(registration_url_, std::move(url));
    registration_url_failures_ = 0;
    post_notification(this, kGotRegistrationURL);
}

bool APIServer::has_another_url_to_try(const Error& error) {
    const bool is_host_down = error.code == kErrorNoConnection || error.code == kErrorServerFault;
    return (is_host_down && switch_api_url()) || follows_redirect(error);
}
