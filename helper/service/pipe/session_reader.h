// Turns what a client sends into requests and cancels, and ends the session of one that stalls or misbehaves.
#pragma once

#include <functional>

#include "helper/service/pipe/pipe_session.h"
#include "helper/service/pipe/session_limits.h"

namespace helper {

struct PipeServerCallbacks {
    // On the accept thread, before the session takes a slot: decides the client's peer verdict, and whether the
    // service accepts the client from the start.
    std::function<void(PipeSession&)> on_connect;

    // The others are called on the session's reader thread.
    std::function<void(const SessionPtr&, const ipc::FrameHeader&, ipc::Bytes payload)> on_request;
    std::function<void(const PipeSession&, const InFlightRequest&)> on_cancel;
    std::function<void(const PipeSession&)> on_disconnect;
};

// The body of the reader thread. The session is closed when it returns.
void read_session(const SessionPtr& session, const PipeServerCallbacks& callbacks, const ReadLimits& limits);

}  // namespace helper
