// Accepts clients on the helper pipe and keeps the table of their sessions.
#pragma once

#include <mutex>
#include <vector>

#include "helper/service/pipe/session_reader.h"
#include "helper/service/pipe/session_room.h"

namespace helper {

// It must outlive its sessions' threads.
class PipeServer {
public:
    static constexpr size_t kMaxSessions = 16;
    // Session records alive at once, in the table or not. A session that closes lives on until its reader, writer and
    // workers have ended, and under a flood of connects these would pile up without end. When the service accepts
    // clients as they connect, kMaxSessions of the places are theirs: strangers' records take no more than the rest.
    static constexpr size_t kMaxLiveSessions = 4 * kMaxSessions;

    // Of the slots, `reserved` are for clients that the service accepts as they connect.
    PipeServer(PipeServerCallbacks callbacks, const Event& stop, ReadLimits limits = {}, size_t reserved = 0);

    // False when it cannot count its session records, and so cannot serve.
    explicit operator bool() const { return static_cast<bool>(room_); }

    // The body of an accept thread, until the stop event, with the event of its connects. Without an instance it
    // creates one. While kMaxLiveSessions records are alive it has no instance, so no client can connect to it.
    void accept_helper_pipe(common::Handle instance, const Event& connected);

    // Waits, as an accept thread does, while kMaxLiveSessions records are alive; false once the stop event is set.
    bool start_session(common::Handle connected_instance);

    std::vector<SessionPtr> snapshot_sessions() const;
    size_t session_count() const;

    void broadcast_event(ipc::HelperEvent event, ipc::ByteView payload = {}) const;
    void broadcast_built_event(ipc::HelperEvent event,
                               const std::function<ipc::Bytes(const PipeSession&)>& build) const;

    // Whether every session's threads and workers ended within the allowance.
    bool close_all_sessions(std::chrono::milliseconds allowance);

    // Reports the sessions that never ended.
    void deinit() const;

private:
    enum class Connecting { connected, client_gone, failed, stopped };

    // Gives back the place of a session's record.
    struct RecordEnd {
        PipeServer* server;
        bool stranger = false;  // counted against the places of strangers
        void operator()(const PipeSession* ended) const;
    };

    Connecting wait_for_client(HANDLE instance, const Event& connected) const;
    // The session's record holds a place of `room_`, taken by the caller, until it ends.
    bool start_session_in_place(common::Handle connected_instance);
    bool counts_against_strangers(const SessionPtr& session);
    bool add_to_table(const SessionPtr& session);
    static void log_room_made(PipeSession& leaving, const PipeSession& newcomer, size_t open);
    void remove_from_table(const SessionPtr& session);
    bool start_threads(const SessionPtr& session);

    const PipeServerCallbacks callbacks_;
    const Event& stop_;
    const ReadLimits limits_;
    const size_t reserved_;
    std::atomic<uint32_t> last_session_number_ = 0;
    std::atomic<long> live_sessions_ = 0;  // also those that only a worker still holds
    std::atomic<long> live_strangers_ = 0;
    const SessionRoom room_{static_cast<long>(kMaxLiveSessions)};
    mutable std::mutex table_mutex_;
    std::vector<SessionPtr> table_;  // the oldest first
};

}  // namespace helper
