// drovel as the client of an HTTP or HTTPS proxy.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

// Sends an HTTP client's own request, or for other sessions a CONNECT, and deals with the reply.
void send_upstream_request(proxy_session& session);

}  // namespace drovel
