#include "helper/service/dispatch/user_token.h"

#include <wtsapi32.h>

#include <atomic>

namespace helper {
namespace {

std::atomic<UserTokenSource> token_source = UserTokenSource::client_session;

bool own_primary_token(common::Handle& token) {
    common::Handle own;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, own.put()) &&
           DuplicateTokenEx(own.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, token.put());
}

}  // namespace

void use_user_tokens_from(UserTokenSource source) {
    token_source = source;
}

bool query_user_token(const ClientIdentity& client, common::Handle& token) {
    if (!client.known) {
        SetLastError(ERROR_NO_TOKEN);
        return false;
    }
    if (token_source == UserTokenSource::own_process) return own_primary_token(token);
    return WTSQueryUserToken(client.logon_session, token.put());
}

}  // namespace helper
