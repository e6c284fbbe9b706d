// drovel as the client of a SOCKS5 upstream.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

// Asks the session's server for a connection to the destination or, for a UDP association, for a relay.
void socks5_client_start(proxy_session& session);

}  // namespace drovel
