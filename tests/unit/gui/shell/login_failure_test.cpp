#include "gui/shell/accounts/login_failure.h"

#include <gtest/gtest.h>

namespace {

TEST(LoginFailure, EachErrorHasItsTextAndFate) {
    const struct {
        Error error;
        bool has_token;
        LoginFailureReaction expected;
    } cases[] = {
        {{403, "no"}, true, {"Login failed: no\n\nCode V34A2D", "", true}},
        {{42, "plain"}, true, {"Login failed: plain\n\nCode V34A2F"}},
        {{57, "pay"}, true, {"Login failed: pay\n\nCode V34A6C"}},
        {{429, ""}, true, {"Too many logins active.\n\nCode V34A32"}},
        {{429, "https://a.example/x"},
         false,
         {"Too many logins active. You can manage your logins at https://a.example/x\n\nCode V34A32",
          "https://a.example/x", true}},
        {{410, "old"}, true, {"Application not supported: old\n\nCode V34A35", "", true}},
        {{511, "x"}, true, {"Your network requires you to authenticate to gain access."}},
        {{1005, "x"}, true, {"", "", true}},
        {{500, "down"}, true, {}},
        {{500, "down"},
         false,
         {"The API server appears to be unavailable. Please try again later.\n\n API error: down\n\nCode V34A36", "",
          true}},
    };
    for (const auto& [error, has_token, expected] : cases) {
        SCOPED_TRACE(error.code);
        const LoginFailureReaction reaction = react_to_login_failure(error, has_token);
        EXPECT_EQ(reaction.status_text, expected.status_text);
        EXPECT_EQ(reaction.link, expected.link);
        EXPECT_EQ(reaction.forget_account, expected.forget_account);
    }
}

}  // namespace
