// The token with which the programs that must run as a client's user are started.
#pragma once

#include "common/handle.h"
#include "helper/service/client_identity.h"

namespace helper {

// As a service the helper runs as the system account, which may ask Windows for the token of the client's session.
// In console mode it runs as an elevated administrator, for whom that query fails: the user is the helper's own.
enum class UserTokenSource { client_session, own_process };

void use_user_tokens_from(UserTokenSource source);

// A primary token, or false with GetLastError telling why; always false for a client whose identity is unknown.
bool query_user_token(const ClientIdentity& client, common::Handle& token);

}  // namespace helper
