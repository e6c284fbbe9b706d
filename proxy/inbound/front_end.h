// Takes a new client in and hands it to the front end of its service's type.
#pragma once

#include "proxy/session/session.h"

namespace drovel {

void accept_client(service& service, Socket socket, const SocketAddress& client);

// A datagram has arrived on the UDP socket of a DNS service.
void udp_read(service& service, const Socket& socket);

// Who counts as this computer. Other hosts are served only with -e.
inline std::vector<IpAddress> interface_addresses;

}  // namespace drovel
