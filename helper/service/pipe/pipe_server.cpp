#include "helper/service/pipe/pipe_server.h"

#include "helper/service/log.h"
#include "ipc/helper_pipe.h"

namespace helper {
namespace {

constexpr DWORD kCreateRetryMs = 250;
constexpr unsigned kCreateFailuresPerLine = 40;
constexpr DWORD kConnectRetryMs = 50;
constexpr DWORD kClosePollMs = 50;

// Empty only when the service stops.
common::Handle create_instance(const Event& stop) {
    for (unsigned failures = 0;; ++failures) {
        if (common::Handle instance = ipc::create_helper_pipe_instance(false)) return instance;
        if (failures % kCreateFailuresPerLine == 0) {
            log("cannot create a helper pipe instance (%lu); retrying", GetLastError());
        }
        if (stop.wait(kCreateRetryMs)) return {};
    }
}

}  // namespace

PipeServer::PipeServer(PipeServerCallbacks callbacks, const Event& stop, ReadLimits limits, size_t reserved)
    : callbacks_(std::move(callbacks)), stop_(stop), limits_(limits), reserved_(reserved) {
    if (!room_) log("cannot create the count of session records (%lu); the helper cannot serve", GetLastError());
}

// The thread takes a place before it makes its instance, so that no client connects to an instance that nobody serves
// and a session's age counts from about when its client connected. While every place is taken, each is held by a
// session's record, which keeps its instance: so the pipe's name stays the service's, and a client finds it busy.
void PipeServer::accept_helper_pipe(common::Handle instance, const Event& connected) {
    while (!stop_.is_set()) {
        if (!room_.take(stop_)) return;
        if (!instance && !(instance = create_instance(stop_))) return room_.give_back();
        const Connecting outcome = wait_for_client(instance.get(), connected);
        if (outcome == Connecting::connected) {
            start_session_in_place(std::exchange(instance, {}));
        } else {
            room_.give_back();
        }
        instance.reset();
        if (outcome == Connecting::failed) stop_.wait(kConnectRetryMs);
    }
}

PipeServer::Connecting PipeServer::wait_for_client(HANDLE instance, const Event& connected) const {
    OVERLAPPED operation{.hEvent = connected.get()};
    if (ConnectNamedPipe(instance, &operation) || GetLastError() == ERROR_PIPE_CONNECTED) return Connecting::connected;
    if (GetLastError() != ERROR_IO_PENDING) return Connecting::failed;

    const bool stopped = wait_for_any({connected.get(), stop_.get()}) != WAIT_OBJECT_0;
    if (stopped) CancelIoEx(instance, &operation);
    DWORD ignored = 0;
    const bool completed = GetOverlappedResult(instance, &operation, &ignored, TRUE);
    if (stopped) return Connecting::stopped;
    return completed ? Connecting::connected : Connecting::client_gone;
}

bool PipeServer::start_session(common::Handle connected_instance) {
    return room_.take(stop_) && start_session_in_place(std::move(connected_instance));
}

void PipeServer::RecordEnd::operator()(const PipeSession* ended) const {
    delete ended;
    if (stranger) --server->live_strangers_;
    --server->live_sessions_;
    server->room_.give_back();
}

bool PipeServer::start_session_in_place(common::Handle connected_instance) {
    const ClientIdentity client = identify_client(connected_instance.get());
    auto* const record = new PipeSession(++last_session_number_, std::move(connected_instance), client);
    ++live_sessions_;
    const SessionPtr session(record, RecordEnd{this});
    if (!session->has_events()) return false;
    if (callbacks_.on_connect) callbacks_.on_connect(*session);
    if (!counts_against_strangers(session)) return false;
    if (!add_to_table(session)) {
        log_for(session->client_kind(), "refusing a connection from pid %u: %zu sessions are open",
                session->client().pid, kMaxSessions);
        return false;
    }
    if (start_threads(session)) return true;
    remove_from_table(session);
    session->close();
    return false;
}

// A signed service knows its clients as they connect: a stranger's record takes one of the places that strangers may
// have, or none.
bool PipeServer::counts_against_strangers(const SessionPtr& session) {
    if (reserved_ == 0 || session->is_accepted()) return true;
    std::get_deleter<RecordEnd>(session)->stranger = true;
    const long alive = ++live_strangers_;
    if (alive <= static_cast<long>(kMaxLiveSessions - kMaxSessions)) return true;
    log_for(Client::stranger, "turning pid %u away: %ld strangers' sessions are alive", session->client().pid,
            alive - 1);
    return false;
}

// The accept cycle does not wait for the threads to run. Should Windows end one before it does, the session closes
// as if it had failed to start, once that is known.
bool PipeServer::start_threads(const SessionPtr& session) {
    const auto not_started = [session](const char* role, DWORD error) {
        log_for(session->client_kind(), "cannot start a %s for pid %u: %lu", role, session->client().pid, error);
    };
    const auto lost = [this, session, not_started](const char* role) {
        not_started(role, ERROR_TOO_MANY_TCBS);
        remove_from_table(session);
        session->close();
    };
    const auto write = [session] { session->write_queued_frames(); };
    if (!lumrel::start_thread(write, [lost] { lost("writer"); })) {
        not_started("writer", GetLastError());
        return false;
    }
    const auto read = [this, session] {
        read_session(session, callbacks_, limits_);
        remove_from_table(session);
    };
    if (!lumrel::start_thread(read, [lost] { lost("reader"); })) {
        not_started("reader", GetLastError());
        return false;
    }
    return true;
}

// A newcomer takes a free slot, or the slot of a session that the service has not accepted.
bool PipeServer::add_to_table(const SessionPtr& session) {
    SessionPtr leaving;
    size_t open_after = 0;
    {
        const std::lock_guard lock(table_mutex_);
        std::vector<SessionStanding> standings;
        for (const SessionPtr& open : table_) standings.push_back({open->is_accepted()});
        const Placement placement = place_newcomer(standings, session->is_accepted(), kMaxSessions, reserved_);
        if (placement.kind == Placement::Kind::refuse) return false;
        if (placement.kind == Placement::Kind::replace) {
            leaving = table_[placement.replaced];
            table_.erase(table_.begin() + static_cast<ptrdiff_t>(placement.replaced));
        }
        table_.push_back(session);
        open_after = table_.size();
    }
    if (leaving) log_room_made(*leaving, *session, open_after);
    return true;
}

// Only sessions not accepted make room, for each newcomer of a flood; the line is thinned unless the newcomer is.
void PipeServer::log_room_made(PipeSession& leaving, const PipeSession& newcomer, size_t open) {
    log_for(newcomer.is_accepted() ? Client::own : Client::stranger,
            "session %u (pid %u) makes room for pid %u: %zu sessions are open", leaving.number(), leaving.client().pid,
            newcomer.client().pid, open);
    leaving.close_to_make_room();
}

void PipeServer::remove_from_table(const SessionPtr& session) {
    const std::lock_guard lock(table_mutex_);
    std::erase(table_, session);
}

std::vector<SessionPtr> PipeServer::snapshot_sessions() const {
    const std::lock_guard lock(table_mutex_);
    return table_;
}

size_t PipeServer::session_count() const {
    const std::lock_guard lock(table_mutex_);
    return table_.size();
}

void PipeServer::broadcast_event(ipc::HelperEvent event, ipc::ByteView payload) const {
    for (const SessionPtr& session : snapshot_sessions()) session->send_event_frame(event, payload);
}

void PipeServer::broadcast_built_event(ipc::HelperEvent event,
                                       const std::function<ipc::Bytes(const PipeSession&)>& build) const {
    for (const SessionPtr& session : snapshot_sessions()) session->send_event_frame(event, build(*session));
}

// Each reader, writer and worker holds its session, so the count of live sessions covers them all.
bool PipeServer::close_all_sessions(std::chrono::milliseconds allowance) {
    const lumrel::stopwatch watch;
    for (const SessionPtr& session : snapshot_sessions()) session->close();
    while (live_sessions_ > 0 && watch.remaining(allowance) > 0) Sleep(kClosePollMs);

    const long busy = live_sessions_;
    if (busy > 0) log("shutdown: %ld session(s) still busy after %lld ms", busy, allowance.count());
    return busy == 0;
}

void PipeServer::deinit() const {
    if (const long busy = live_sessions_) log("deinit: %ld session(s) still referenced by abandoned workers", busy);
}

}  // namespace helper
