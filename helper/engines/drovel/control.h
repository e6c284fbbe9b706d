// Talks to drovel's control port.
#pragma once

#include <optional>

#include "ipc/payloads.h"

namespace lumrel {

std::optional<ipc::TransferredReply> drovel_get_transferred();

// False when no drovel listens.
bool drovel_request_termination();

// For a drovel that belongs to no configuration.
void drovel_force_shutdown();

}  // namespace lumrel
