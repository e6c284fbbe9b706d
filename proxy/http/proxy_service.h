// The HTTP proxy that local clients talk to. An https service is the same behind TLS, and may want a password.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

void http_proxy_read_request(proxy_session& session);

// The server side leads to the origin: confirms a CONNECT, or sends the request there.
void http_forward_direct(proxy_session& session);

}  // namespace drovel
