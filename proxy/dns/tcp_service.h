// The DNS service over TCP: a query becomes a session to one of the service's name servers.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

void route_dns_query(proxy_session& session);

// The way to the name server is open: sends it the query, plainly or over HTTPS.
void dns_upstream_connected(proxy_session& session);

}  // namespace drovel
