#include "gui/shell/accounts/login_failure.h"

#include "gui/api/http/url.h"
#include "gui/api/protocol/error_codes.h"

namespace {

LoginFailureReaction too_many_logins(const Error& error) {
    const std::string link = URL(error.text).to_string();
    const std::string advice = link.empty() ? "" : " You can manage your logins at " + error.text;
    return {"Too many logins active." + advice + message_code_suffix("V34A32"), link};
}

LoginFailureReaction reaction_by_code(const Error& error, bool has_refresh_token) {
    const auto refusal = [&](const char* code) { return "Login failed: " + error.text + message_code_suffix(code); };
    switch (error.code) {
        case kErrorForbidden: return {.status_text = refusal("V34A2D"), .forget_account = true};
        case kErrorInsecureUrl: return {refusal("V34A2F")};
        case kErrorSuspended: return {refusal(suspension_reason_message_code(error.suspension_reason))};
        case kErrorTooManyRequests: return too_many_logins(error);
        case kErrorVersionTooOld:
            return {.status_text = "Application not supported: " + error.text + message_code_suffix("V34A35"),
                    .forget_account = true};
        case kErrorNetworkAuthentication: return {kCaptivePortalText};
        case kErrorDuplicateAccount:
            return {.status_text = "", .forget_account = true};  // the session has shown its own box
    }
    if (has_refresh_token) return {};
    return {"The API server appears to be unavailable. Please try again later.\n\n API error: " + error.text +
            message_code_suffix("V34A36")};
}

}  // namespace

std::string message_code_suffix(std::string_view code) {
    return "\n\nCode " + std::string(code);
}

LoginFailureReaction react_to_login_failure(const Error& error, bool has_refresh_token) {
    LoginFailureReaction reaction = reaction_by_code(error, has_refresh_token);
    reaction.forget_account |= !has_refresh_token;
    return reaction;
}
