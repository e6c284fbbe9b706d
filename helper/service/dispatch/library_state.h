// The service's view of the connection library: whose it is, whether it is clean, and the resets that make it so.
#pragma once

#include <chrono>
#include <string>

#include "helper/service/dispatch/library_lock.h"
#include "helper/service/dispatch/ownership.h"
#include "helper/service/library/files.h"
#include "helper/service/pipe/pipe_server.h"

namespace helper {

// The requests that can run for long, and that lumrel_cancel_start ends.
bool is_cancellable_start(const InFlightRequest& request);

class LibraryState {
public:
    LibraryState(const PipeServer& server, const Event& stop) : server_(server), stop_(stop), lock_(stop) {}

    explicit operator bool() const { return lock_ && maintenance_event_; }

    LibraryLock& lock() { return lock_; }
    Owner owner() const { return ownership_.current(); }
    bool caller_is_owner(const PipeSession& session) const { return gate_allows(owner(), session.client()); }
    ipc::OwnerInfo get_owner_info(const PipeSession& session) const;

    // These three need the library lock. A claim fails when a reset must come first, which it then requests.
    bool claim(const PipeSession& session);
    bool open_log_file(const std::string& path, lumrel::user_rights caller);
    void command_finished(bool dirtied);

    // The ways in which the owner is lost. Each leads to a reset.
    void owner_exits();
    void owner_disconnected(const PipeSession& session);
    void handle_session_change(uint32_t event_type, uint32_t logon_session);

    // The body of the maintenance thread, until the stop event. Between resets it looks at the kill switch's record.
    void reset_thread();

    // The last reset, on the calling thread. Only this one stops the kill switch.
    void shutdown_reset(const std::string& reason, std::chrono::milliseconds budget);

private:
    struct ResetRequest {
        std::string reason;
        bool announce_owner_change = false;
        std::optional<std::chrono::milliseconds> shutdown_budget;
    };

    void request_library_reset(std::string reason, bool announce_owner_change);
    std::optional<ResetRequest> take_pending_reset();
    void library_reset(const ResetRequest& request);
    void look_at_killswitch_record();
    void cancel_running_starts() const;
    void clean_library(const ResetRequest& request);
    void end_reset_unless_pending();
    void broadcast_owner_changed() const;

    const PipeServer& server_;
    const Event& stop_;
    Ownership ownership_;
    std::atomic<uint32_t> running_count_ = 0;

    LibraryLock lock_;  // guards the library and these three
    bool clean_ = true;
    std::string log_path_;
    lumrel::user_rights log_rights_;

    Event maintenance_event_{Event::Reset::automatic};
    std::mutex reset_request_lock_;
    std::optional<ResetRequest> pending_reset_;
};

}  // namespace helper
