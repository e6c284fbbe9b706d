// The SOCKS4, SOCKS4a and SOCKS5 proxy that local clients talk to.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

void socks_first_read(proxy_session& session);

// A session replies once; later calls do nothing. After false the session has ended.
// A SOCKS5 reply names the local address of `socket`, or else of the client's connection.
bool socks_send_success(proxy_session& session, const Socket* socket = nullptr);
bool socks_send_failure(proxy_session& session);

// For a client that gave only an address: lets the name in its first bytes replace that, then goes on.
void sniff_destination(proxy_session& session, void (*next)(proxy_session&));

}  // namespace drovel
