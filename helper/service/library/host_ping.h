// Measures the round trip to a server outside the tunnel, by ICMP echo or by opening a TCP connection.
#pragma once

#include <optional>

#include "ipc/payloads.h"

namespace lumrel {

// Nothing when no answer came. Only the library's owner may have a route added. One call at a time.
std::optional<ipc::PingReply> ping_host(const ipc::PingRequest& request, bool caller_owns_library);

}  // namespace lumrel
