// Turns a session's host name into addresses: from the cache, the hosts file, name servers or DNS over HTTPS.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

bool resolv_init();
void resolv_end();

// Which of the service's restrictions a lookup obeys.
enum class LookupScope {
    as_configured,
    everywhere,    // asks name servers in spite of localdnsonly
    unrestricted,  // and reads the hosts file in spite of ignorelocaldns
};

// `status` is one of c-ares's; it is 0 exactly when there are addresses.
using LookupCallback = std::function<void(int status, const AddressList& addresses)>;

// The callback may run before the call returns. A session has one lookup at a time, which ends with it.
void resolv_lookup(proxy_session& session, const std::string& name, uint16_t port, LookupScope scope,
                   LookupCallback callback);

// Logs a failure and returns false.
bool resolv_lookup_result(const proxy_session& session, const std::string& name, int status);

// The name servers refused or did not answer.
bool is_name_server_silence(int status);

}  // namespace drovel
