// Turns what a client sends into requests and cancels, and ends the session of one that stalls or misbehaves.
#pragma once

#include <functional>

#include "helper/service/pipe/pipe_session.h"
#include "helper/service/pipe/session_limits.h"

namespace helper {

// All are called on the session's reader thread.
struct PipeServerCallbacks {
    std::function<void(const SessionPtr&, const ipc::FrameHeader&, ipc::Bytes payload)> on_request;
    std::function<void(const PipeSession&, const InFlightRequest&)> on_cancel;
    std::function<void(const PipeSession&)> on_disconnect;
};

// The body of the reader thread. The session is closed when it returns.
void read_session(const SessionPtr& session, const PipeServerCallbacks& callbacks, const ReadLimits& limits);

}  // namespace helper
