// Brings chosen outbound connections of the computer to the redirect services, through WinDivert.
#pragma once

#include "proxy/config/service.h"

namespace drovel {

// Does nothing without a redirect service. Logs why it fails.
bool start_redirector(const std::list<service>& services);
void stop_redirector();

// Where a client of a redirect service wanted to go.
std::optional<SocketAddress> lookup_original_destination(const SocketAddress& client);

}  // namespace drovel
