// What the dispatcher must know of each command: who may send it, under which lock it runs, what it leaves behind.
#pragma once

#include <cstddef>

#include "ipc/commands.h"
#include "ipc/payloads.h"

namespace helper {

enum class LockClass { none = 0, ping = 1, library = 2 };

// Only clients in the owner's logon session may send it.
bool command_is_gated(ipc::HelperCommand command);

LockClass command_lock_class(ipc::HelperCommand command);

// After it has succeeded, the library needs a reset before it changes hands.
bool command_dirties_library(ipc::HelperCommand command);

// Even a refused client may ask for the version, to learn that it is out of date.
bool peer_auth_required(bool peer_auth_enabled, ipc::HelperCommand command);

// Whether the request shows its session to be one that the service serves. A signed service vouches for the client
// by its verdict; an unsigned one serves anybody, and asking for the version alone proves nothing.
bool request_accepts_session(bool peer_auth_enabled, ipc::PeerAuthReason verdict, ipc::HelperCommand command);

// A signed service knows its own clients as they connect: it accepts them at once, and keeps slots that only they may
// take. An unsigned one cannot tell a client from a stranger before its first request, and keeps none.
bool connection_accepts_session(bool peer_auth_enabled, ipc::PeerAuthReason verdict);
size_t slots_kept_for_accepted_clients(bool peer_auth_enabled);

}  // namespace helper
