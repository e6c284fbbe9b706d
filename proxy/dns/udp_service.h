// The DNS service over UDP. A query goes straight to a name server, or else through the service's own TCP side.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

// The reply leaves from `socket`, which must outlive the sessions.
void handle_udp_dns_datagram(service& service, const Socket& socket, const Datagram& datagram);

}  // namespace drovel
