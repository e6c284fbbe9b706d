// Gives each request a thread and leads it through the gates: size, peer authentication, ownership and lock.
#pragma once

#include <mutex>

#include "helper/service/dispatch/handlers.h"

namespace helper {

class Dispatcher {
public:
    Dispatcher(LibraryState& library, PeerAuth& auth) : library_(library), auth_(auth) {}

    // The pipe server's on_connect, on_request and on_cancel.
    void check_peer(PipeSession& session);
    void start_request_worker(const SessionPtr& session, const ipc::FrameHeader& header, ipc::Bytes payload);
    void cancel_request(const PipeSession& session, const InFlightRequest& request);

private:
    struct WorkerRequest;

    void request_worker_thread(const WorkerRequest& work);
    Reply dispatch_request(const WorkerRequest& work);
    std::optional<Reply> refusal_of(const Request& request) const;
    Reply run_under_its_lock(const Request& request);
    Reply run_in_library(const Request& request);

    LibraryState& library_;
    PeerAuth& auth_;
    std::mutex ping_lock_;
};

}  // namespace helper
