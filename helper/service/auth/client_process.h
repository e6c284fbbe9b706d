// The process behind a pipe session.
#pragma once

#include "helper/service/client_identity.h"
#include "helper/service/library/files.h"
#include "helper/service/log.h"

namespace helper {

struct ClientProcess {
    common::Handle handle;
    uint64_t created_at = 0;
};

// Empty, with the reason logged, when it cannot be inspected or another process has got its id since it connected.
ClientProcess open_client_process(const ClientIdentity& client, Client whose_lines);

// The rights of the client's process, since the pipe lets the service identify a client but not act as it.
// Where they cannot be had, every file is refused.
lumrel::user_rights client_rights(const ClientIdentity& client);

}  // namespace helper
