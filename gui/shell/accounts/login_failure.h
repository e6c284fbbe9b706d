// What the user is told about a failed login, and what becomes of the account.
#pragma once

#include <optional>
#include <string>

#include "gui/api/error.h"

inline constexpr char kCaptivePortalText[] = "Your network requires you to authenticate to gain access.";

// "\n\nCode " and the code.
std::string message_code_suffix(std::string_view code);

struct LoginFailureReaction {
    std::optional<std::string> status_text;  // nothing: the old one stays. A non-empty one is also shown in a box
    std::string link;                        // offered in that box
    bool forget_account = false;
};

// An account with a refresh token can try again by itself, so most failures pass in silence.
LoginFailureReaction react_to_login_failure(const Error& error, bool has_refresh_token);
