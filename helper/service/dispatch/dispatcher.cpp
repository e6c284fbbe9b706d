#include "helper/service/dispatch/dispatcher.h"

#include "helper/service/dispatch/command_rules.h"
#include "helper/service/library/operations.h"
#include "helper/service/log.h"

namespace helper {

using ipc::HelperStatus;

struct Dispatcher::WorkerRequest {
    SessionPtr session;
    ipc::FrameHeader header;
    ipc::Bytes payload;

    // A password must go whether its request was run or refused.
    ~WorkerRequest() { SecureZeroMemory(payload.data(), payload.size()); }

    ipc::HelperCommand command() const { return static_cast<ipc::HelperCommand>(header.type); }
    const char* command_name() const { return ipc::command_name(command()); }

    std::string config_name() const {
        if (ipc::request_payload_size(command()) != sizeof(ipc::ConfigName)) return {};
        return ipc::decode_payload<ipc::ConfigName>(payload).value_or(ipc::ConfigName()).text();
    }
};

// A session takes a slot knowing who its client is, so that a flood of strangers cannot push a verified client out
// while its first request waits to be read.
void Dispatcher::check_peer(PipeSession& session) {
    session.peer_verdict = auth_.verify_peer_process(session.client());
    if (connection_accepts_session(auth_.get_peer_identity().enabled, *session.peer_verdict)) session.mark_accepted();
}

void Dispatcher::start_request_worker(const SessionPtr& session, const ipc::FrameHeader& header, ipc::Bytes payload) {
    if (!session->peer_verdict) session->peer_verdict = auth_.verify_peer_process(session->client());
    const auto command = static_cast<ipc::HelperCommand>(header.type);
    if (request_accepts_session(auth_.get_peer_identity().enabled, *session->peer_verdict, command)) {
        session->mark_accepted();
    }

    const std::shared_ptr<WorkerRequest> work(new WorkerRequest{session, header, std::move(payload)});
    InFlightTable& in_flight = session->in_flight();
    if (!in_flight.register_request({header.request_id, work->command(), work->config_name()})) {
        log_for(session->client_kind(),
                "session %u: request %u (%s) refused: duplicate id or too many requests in flight", session->number(),
                header.request_id, work->command_name());
        session->send_reply_frame(header, HelperStatus::bad_request);
        return;
    }
    const Request request{work->command(), work->payload, *session, library_, auth_};
    if (std::optional<Reply> refusal = refusal_of(request)) return answer_without_worker(*work, *refusal);
    if (work->command() == ipc::HelperCommand::version) return answer_without_worker(*work, run_handler(request));
    if (!start_worker(work)) answer_unstarted(*work, GetLastError());
}

void Dispatcher::answer_unstarted(const WorkerRequest& work, DWORD error) {
    log_for(work.session->client_kind(), "session %u: cannot start a worker for %s: %lu", work.session->number(),
            work.command_name(), error);
    answer_without_worker(work, {HelperStatus::error});
}

void Dispatcher::answer_without_worker(const WorkerRequest& work, const Reply& reply) {
    InFlightTable& in_flight = work.session->in_flight();
    in_flight.unregister_request(work.header.request_id);
    in_flight.worker_ended();
    send_reply(work, reply);
}

// The worker counts, in its session and in the service, until the end of its thread, which it reaches soon after. The
// start does not wait for the thread: one that Windows ends before it runs is answered, and its place given back,
// once it has ended.
bool Dispatcher::start_worker(const std::shared_ptr<WorkerRequest>& work) {
    const WorkerCount::Place place = workers_.take(is_owners_session(*work->session));
    if (place == WorkerCount::Place::none) {
        SetLastError(ERROR_MAX_THRDS_REACHED);
        return false;
    }
    const auto run = [this, work = work, place]() mutable {
        request_worker_thread(*work);
        work->session->in_flight().worker_ended();
        work.reset();
        workers_.give_back(place);
    };
    // The thread is gone, so its place is free before the answer goes.
    const auto lost = [this, work = work, place]() mutable {
        workers_.give_back(place);
        answer_unstarted(*work, ERROR_TOO_MANY_TCBS);
        work.reset();
    };
    const bool started = static_cast<bool>(lumrel::start_thread_with(create_thread_, run, lost));
    if (!started) workers_.give_back(place);
    return started;
}

bool Dispatcher::is_owners_session(const PipeSession& session) const {
    const Owner owner = library_.owner();
    return owner && owner->session_number == session.number();
}

void Dispatcher::request_worker_thread(const WorkerRequest& work) {
    const Reply reply = dispatch_request(work);
    work.session->in_flight().unregister_request(work.header.request_id);
    send_reply(work, reply);
}

void Dispatcher::send_reply(const WorkerRequest& work, const Reply& reply) {
    PipeSession& session = *work.session;
    if (!session.is_closing() && !session.send_reply_frame(work.header, reply.status, reply.payload)) {
        log_for(session.client_kind(), "session %u: reply to %s (request %u) not delivered", session.number(),
                work.command_name(), work.header.request_id);
    }
}

Reply Dispatcher::dispatch_request(const WorkerRequest& work) {
    const Request request{work.command(), work.payload, *work.session, library_, auth_};
    if (std::optional<Reply> refusal = refusal_of(request)) return std::move(*refusal);

    Reply reply = run_under_its_lock(request);
    const bool failed = reply.status != HelperStatus::ok && reply.status != HelperStatus::resetting;
    if (failed && work.session->in_flight().request_is_cancelled(work.header.request_id)) {
        return {HelperStatus::cancelled};
    }
    return reply;
}

std::optional<Reply> Dispatcher::refusal_of(const Request& request) const {
    const PipeSession& session = request.session;
    const char* const name = ipc::command_name(request.command);

    const auto expected_size = static_cast<uint32_t>(ipc::request_payload_size(request.command));
    if (request.payload.size() != expected_size) {
        log_for(session.client_kind(), "session %u: %s (%u) refused: payload of %zu bytes, expected %u",
                session.number(), name, static_cast<unsigned>(request.command), request.payload.size(), expected_size);
        return Reply{HelperStatus::bad_request};
    }
    if (peer_auth_required(auth_.get_peer_identity().enabled, request.command) &&
        session.peer_verdict != ipc::PeerAuthReason::none) {
        log_for(Client::stranger, "session %u: refused %s from an unauthorized client", session.number(), name);
        return Reply{HelperStatus::unauthorized, ipc::encode_payload(*session.peer_verdict)};
    }
    if (command_is_gated(request.command) && !library_.caller_is_owner(session)) return Reply{HelperStatus::busy};
    return std::nullopt;
}

Reply Dispatcher::run_under_its_lock(const Request& request) {
    const LockClass lock_class = command_lock_class(request.command);
    if (lock_class == LockClass::library) return run_in_library(request);
    std::unique_lock ping_lock(ping_lock_, std::defer_lock);
    if (lock_class == LockClass::ping) ping_lock.lock();
    return run_handler(request);
}

Reply Dispatcher::run_in_library(const Request& request) {
    // A closed session's request gives its place back rather than wait: its answer has nobody to go to.
    const LibraryLock::Admission admission = library_.lock().wait_library_lock(request.session.closed_event());
    if (!admission.held) return {admission.resetting ? HelperStatus::resetting : HelperStatus::error};

    // The library may have got an owner while the request waited.
    if (command_is_gated(request.command) && !library_.caller_is_owner(request.session)) return {HelperStatus::busy};

    Reply reply = run_handler(request);
    library_.command_finished(reply.status == HelperStatus::ok && command_dirties_library(request.command));
    return reply;
}

void Dispatcher::cancel_request(const PipeSession& session, const InFlightRequest& request) {
    // A reset cancels the starts of the open sessions itself, but may no longer find one that is closing.
    if (!is_cancellable_start(request) || (library_.lock().is_resetting() && !session.is_closing())) return;

    // Cancelling is the owner's right, whether by CANCEL_START or by the cancel of a request about to be refused.
    if (session.peer_verdict != ipc::PeerAuthReason::none || !library_.caller_is_owner(session)) return;

    const auto cancel = [name = request.config_name] { lumrel::lumrel_cancel_start(name); };
    lumrel::start_thread(cancel, cancel, lumrel::lost_runs::may_block);
    log("session %u: cancel of %s (request %u) for %s", session.number(), ipc::command_name(request.command),
        request.id, request.config_name.c_str());
}

}  // namespace helper
