#include "gui/api/protocol/status_error.h"

#include "gui/api/protocol/error_codes.h"
#include "gui/runtime/retry_after.h"

namespace {

constexpr size_t kMaxHeaderMessage = 140;

std::string header_message(std::string_view value) {
    return common::lower(value.substr(0, kMaxHeaderMessage));
}

std::string status_text(int status) {
    return "API server returned error code " + std::to_string(status);
}

ErrorPtr suspension_error(std::string_view reason_name, std::string_view explanation) {
    const SuspensionReason reason = parse_suspension_reason(reason_name);
    ErrorPtr error = make_error(kErrorSuspended, format_suspension_message(explanation, reason));
    error->suspension_reason = reason;
    return error;
}

std::string forbidden_reason(std::string_view explanation) {
    if (!common::equals_ignoring_case(explanation, "user forbidden")) return header_message(explanation);
    return "Please verify you've entered a valid username/password combination";
}

ErrorPtr forbidden_error(const HTTPResponse& response) {
    const auto explanation = find_header(response.headers, "x-status-reason");
    if (const auto reason_name = find_header(response.headers, "x-suspension-reason")) {
        return suspension_error(*reason_name, explanation.value_or(""));
    }
    if (explanation) return make_error(kErrorForbidden, forbidden_reason(*explanation));
    return make_error(kErrorOtherStatus, status_text(response.status));
}

std::string login_cleanup_text(const HTTPResponse& response) {
    return std::string(find_header(response.headers, "x-login-cleanup-url").value_or(""));
}

std::string version_too_old_text(const HTTPResponse& response, const ApiLog& log) {
    const auto explanation = find_header(response.headers, "x-version-too-old");
    if (!explanation) log.failure("Error %d, but no x-version-too-old provided", response.status);
    return header_message(explanation.value_or(""));
}

ErrorPtr redirect_error(int status, int code, bool accepted) {
    if (accepted) return make_error(code, status_text(status));
    return make_error(kErrorRedirectRefused, status_text(status) + " with a redirect that is not allowed");
}

ErrorPtr classify(const HTTPResponse& response, bool redirect_accepted, const ApiLog& log) {
    const int status = response.status;
    switch (status) {
        case 301:
        case 308: return redirect_error(status, kErrorMovedPermanently, redirect_accepted);
        case 302:
        case 303:
        case 307: return redirect_error(status, kErrorMovedTemporarily, redirect_accepted);
        case 403: return forbidden_error(response);
        case 410: return make_error(kErrorVersionTooOld, version_too_old_text(response, log));
        case 429: return make_error(kErrorTooManyRequests, login_cleanup_text(response));
        case 430:
            return make_error(kErrorDeviceLimit,
                              "Your account already has the maximum number of registered devices. Use the Devices page "
                              "on our website to remove a device you no longer use, then try again.");
    }
    if (status / 100 != 5) return make_error(kErrorOtherStatus, status_text(status));
    return make_error(kErrorServerFault, "API server returned internal error code " + std::to_string(status));
}

bool is_login_step(LumrelRequestType type) {
    return type == LumrelRequestType::HELLO || type == LumrelRequestType::LOGIN || type == LumrelRequestType::REFRESH;
}

}  // namespace

ErrorPtr error_for_status(const HTTPResponse& response, LumrelRequestType type, bool redirect_accepted,
                          const ApiLog& log) {
    ErrorPtr error = classify(response, redirect_accepted, log);
    error->retry_after_seconds = parse_retry_after_seconds(find_header(response.headers, "retry-after").value_or(""));
    if (error->retry_after_seconds != 0) {
        log.progress("API server asks to retry after %u seconds [Retry-After]", error->retry_after_seconds);
    } else if (error->code == kErrorTooManyRequests && error->text.empty() && is_login_step(type)) {
        log.failure("Error %d, but no x-login-cleanup-url provided", error->code);
    }
    return error;
}
