// Turns a request that has passed every gate into a call of the connection library, and its result into a reply.
#pragma once

#include "helper/service/auth/peer_auth.h"
#include "helper/service/dispatch/library_state.h"

namespace helper {

struct Reply {
    ipc::HelperStatus status = ipc::HelperStatus::error;
    ipc::Bytes payload;
};

struct Request {
    ipc::HelperCommand command;
    ipc::ByteView payload;  // of the command's size
    const PipeSession& session;
    LibraryState& library;
    const PeerAuth& auth;
};

// BAD_REQUEST for a command without a handler.
Reply run_handler(const Request& request);

}  // namespace helper
