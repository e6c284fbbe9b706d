#include "helper/service/dispatch/user_token.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace helper;

std::vector<BYTE> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> information(size);
    if (!GetTokenInformation(token, kind, information.data(), size, &size)) information.clear();
    return information;
}

bool same_user(HANDLE first, HANDLE second) {
    const std::vector<BYTE> one = token_information(first, TokenUser);
    const std::vector<BYTE> other = token_information(second, TokenUser);
    return !one.empty() && !other.empty() &&
           EqualSid(reinterpret_cast<const TOKEN_USER*>(one.data())->User.Sid,
                    reinterpret_cast<const TOKEN_USER*>(other.data())->User.Sid);
}

// An elevated administrator may not ask for a session's token: in console mode the user is the helper's own.
TEST(UserTokens, InConsoleModeAreTheHelpersOwnWhateverTheSession) {
    use_user_tokens_from(UserTokenSource::own_process);
    common::Handle token;
    EXPECT_FALSE(query_user_token({.known = false}, token));
    ASSERT_TRUE(query_user_token({.known = true, .logon_session = 0xFFFF'FFF0}, token));

    const std::vector<BYTE> type = token_information(token.get(), TokenType);
    ASSERT_EQ(type.size(), sizeof(TOKEN_TYPE));
    EXPECT_EQ(*reinterpret_cast<const TOKEN_TYPE*>(type.data()), TokenPrimary) << "CreateProcessAsUserW takes no other";
    common::Handle own;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.put()));
    EXPECT_TRUE(same_user(token.get(), own.get()));
    use_user_tokens_from(UserTokenSource::client_session);
}

}  // namespace
