// Leads each request through the gates, size, peer authentication, ownership and lock, on a worker thread of its own
// when it gets that far. A request that is refused at a gate, and VERSION, are answered at once: so a client that the
// service has not accepted, which may ask VERSION only, costs the service no thread.
#pragma once

#include <mutex>

#include "helper/service/dispatch/handlers.h"
#include "helper/service/dispatch/worker_count.h"

namespace helper {

class Dispatcher {
public:
    Dispatcher(LibraryState& library, PeerAuth& auth, size_t shared_workers = WorkerCount::kSharedWorkers,
               size_t owners_workers = WorkerCount::kOwnersWorkers,
               lumrel::thread_creator create_thread = lumrel::begin_thread)
        : library_(library), auth_(auth), workers_(shared_workers, owners_workers), create_thread_(create_thread) {}

    // The pipe server's on_connect, on_request and on_cancel.
    void check_peer(PipeSession& session);
    void start_request_worker(const SessionPtr& session, const ipc::FrameHeader& header, ipc::Bytes payload);
    void cancel_request(const PipeSession& session, const InFlightRequest& request);

private:
    struct WorkerRequest;

    static void answer_without_worker(const WorkerRequest& work, const Reply& reply);
    static void answer_unstarted(const WorkerRequest& work, DWORD error);
    bool start_worker(const std::shared_ptr<WorkerRequest>& work);
    bool is_owners_session(const PipeSession& session) const;
    void request_worker_thread(const WorkerRequest& work);
    static void send_reply(const WorkerRequest& work, const Reply& reply);
    Reply dispatch_request(const WorkerRequest& work);
    std::optional<Reply> refusal_of(const Request& request) const;
    Reply run_under_its_lock(const Request& request);
    Reply run_in_library(const Request& request);

    LibraryState& library_;
    PeerAuth& auth_;
    std::mutex ping_lock_;
    WorkerCount workers_;
    lumrel::thread_creator create_thread_;
};

}  // namespace helper
