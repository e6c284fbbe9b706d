// Turns what a client sends into requests and cancels, and ends the session of one that stalls or misbehaves.
#pragma once

#include <chrono>
#include <functional>

#include "helper/service/pipe/pipe_session.h"

namespace helper {

// All are called on the session's reader thread.
struct PipeServerCallbacks {
    std::function<void(const SessionPtr&, const ipc::FrameHeader&, ipc::Bytes payload)> on_request;
    std::function<void(const PipeSession&, const InFlightRequest&)> on_cancel;
    std::function<void(const PipeSession&)> on_disconnect;
};

struct ReadLimits {
    std::chrono::milliseconds first_frame{30000};  // from connecting
    std::chrono::milliseconds unfinished_frame{5000};
};

// The body of the reader thread. The session is closed when it returns.
void read_session(const SessionPtr& session, const PipeServerCallbacks& callbacks, const ReadLimits& limits);

}  // namespace helper
