#include "helper/service/dispatch/library_state.h"

#include "helper/service/library/database.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log_file.h"
#include "helper/service/library/operations.h"
#include "helper/service/log.h"

namespace helper {

namespace {

// A default route that comes back beside what a dead kill switch took away is seen within 10 s.
constexpr DWORD kKillswitchLookIntervalMs = 3000;
// A long start that holds the library puts the look off to the next one, rather than the resets behind it.
constexpr DWORD kKillswitchLookPatienceMs = 1000;

}  // namespace

bool is_cancellable_start(const InFlightRequest& request) {
    return (request.command == ipc::HelperCommand::start_config ||
            request.command == ipc::HelperCommand::wait_conn_est) &&
           !request.config_name.empty();
}

ipc::OwnerInfo LibraryState::get_owner_info(const PipeSession& session) const {
    const Owner current = owner();
    return {current.has_value(), current.has_value(), shares_logon_session(current, session.client()), running_count_};
}

void LibraryState::broadcast_owner_changed() const {
    server_.broadcast_built_event(ipc::HelperEvent::owner_changed, [this](const PipeSession& session) {
        return ipc::encode_payload(get_owner_info(session));
    });
}

bool LibraryState::claim(const PipeSession& session) {
    const ClientIdentity& client = session.client();
    const Ownership::Claim claim = ownership_.claim_ownership(client, session.number());
    if (claim.changed) broadcast_owner_changed();

    // A session that ended while its claim waited would stay the owner, and nothing else would notice.
    if (session.is_closing()) owner_disconnected(session);

    if (claim_needs_reset(claim.new_owner, clean_)) {
        log("SET_LOG_PATH from pid %u (logon session %u): the previous owner's state is reset first", client.pid,
            client.logon_session);
        request_library_reset("new owner needs a clean slate", false);
        return false;
    }
    if (!claim.new_owner) log("SET_LOG_PATH from current owner (pid %u); keeping library state", client.pid);
    return true;
}

bool LibraryState::open_log_file(const std::string& path, lumrel::user_rights caller) {
    lumrel::lumrel_init();
    if (!lumrel::lumrel_set_log_file(path, lumrel::log_opening::truncate, caller)) return false;
    log_path_ = path;
    log_rights_ = std::move(caller);
    return true;
}

void LibraryState::command_finished(bool dirtied) {
    if (dirtied) clean_ = false;
    running_count_ = static_cast<uint32_t>(lumrel::running_config_count());
}

void LibraryState::owner_exits() {
    request_library_reset("CMD_EXIT", ownership_.drop_ownership().has_value());
}

void LibraryState::owner_disconnected(const PipeSession& session) {
    const Owner lost = ownership_.drop_ownership_if(
        [&](const Owner& owner) { return owner_disconnect_resets(owner, session.number()); });
    if (!lost) return;
    log("owner (pid %u, session %u) disconnected; resetting library state", lost->pid, lost->session_number);
    request_library_reset("owner disconnected", true);
}

void LibraryState::handle_session_change(uint32_t event_type, uint32_t logon_session) {
    if (!session_change_is_logoff(event_type)) return;
    if (!ownership_.drop_ownership_if([&](const Owner& owner) { return owner_logoff_resets(owner, logon_session); })) {
        log("logon session %u logged off; not the owner's", logon_session);
        return;
    }
    log("logon session %u (the owner's) logged off; resetting library state", logon_session);
    request_library_reset("owner session logged off", true);
}

// Requests that come before the maintenance thread runs become one, with the last reason.
void LibraryState::request_library_reset(std::string reason, bool announce_owner_change) {
    const std::lock_guard lock(reset_request_lock_);
    if (pending_reset_ && pending_reset_->announce_owner_change) announce_owner_change = true;
    pending_reset_ = {std::move(reason), announce_owner_change};
    lock_.begin_reset();
    maintenance_event_.set();
}

std::optional<LibraryState::ResetRequest> LibraryState::take_pending_reset() {
    const std::lock_guard lock(reset_request_lock_);
    return std::exchange(pending_reset_, std::nullopt);
}

void LibraryState::end_reset_unless_pending() {
    const std::lock_guard lock(reset_request_lock_);
    if (!pending_reset_) lock_.end_reset();
}

void LibraryState::reset_thread() {
    for (;;) {
        const DWORD woken = wait_for_any({stop_.get(), maintenance_event_.get()}, kKillswitchLookIntervalMs);
        if (woken == WAIT_TIMEOUT) {
            look_at_killswitch_record();
        } else if (woken == WAIT_OBJECT_0 + 1) {
            while (const std::optional<ResetRequest> request = take_pending_reset()) library_reset(*request);
        } else {
            return;
        }
    }
}

void LibraryState::look_at_killswitch_record() {
    if (lock_.is_resetting()) return;
    const LibraryLock::Held held = lock_.wait_library_lock_for_look(kKillswitchLookPatienceMs);
    if (held && !lock_.is_resetting()) lumrel::lumrel_look_at_killswitch_record();
}

void LibraryState::shutdown_reset(const std::string& reason, std::chrono::milliseconds budget) {
    library_reset({.reason = reason, .shutdown_budget = budget});
}

void LibraryState::library_reset(const ResetRequest& request) {
    const lumrel::stopwatch watch;
    lock_.begin_reset();
    log("library reset (%s) starting", request.reason.c_str());
    if (request.announce_owner_change) broadcast_owner_changed();
    server_.broadcast_event(ipc::HelperEvent::reset_begin, ipc::bytes_of(ipc::ResetReason(request.reason)));

    cancel_running_starts();
    clean_library(request);

    if (!request.shutdown_budget) end_reset_unless_pending();
    const auto duration_ms = static_cast<uint32_t>(watch.elapsed_ms());
    server_.broadcast_event(ipc::HelperEvent::reset_end, ipc::bytes_of(duration_ms));
    log("library reset (%s) finished in %u ms", request.reason.c_str(), duration_ms);
}

void LibraryState::cancel_running_starts() const {
    for (const SessionPtr& session : server_.snapshot_sessions()) {
        for (const InFlightRequest& request : session->in_flight().snapshot_in_flight()) {
            if (!is_cancellable_start(request)) continue;
            log("reset: cancelling %s of %s (session %u)", ipc::command_name(request.command),
                request.config_name.c_str(), session->number());
            lumrel::lumrel_cancel_start(request.config_name);
        }
    }
}

void LibraryState::clean_library(const ResetRequest& request) {
    const DWORD patience_ms =
        request.shutdown_budget ? static_cast<DWORD>(request.shutdown_budget->count() / 2) : INFINITE;
    const LibraryLock::Held held = lock_.wait_library_lock_for_reset(patience_ms);
    if (!held) {
        log("library reset (%s): the library is still busy after %lu ms; skipped", request.reason.c_str(), patience_ms);
        return;
    }
    // A crash of the GUI must not drop the protection, so the other resets leave the kill switch armed.
    if (request.shutdown_budget) lumrel::lumrel_stop_killswitch();

    if (clean_) {
        log("library reset (%s): the library is clean; nothing to tear down", request.reason.c_str());
    } else {
        lumrel::lumrel_cleanup();
        clean_ = true;
        if (!log_path_.empty()) lumrel::lumrel_set_log_file(log_path_, lumrel::log_opening::append, log_rights_);
    }
    running_count_ = 0;
}

}  // namespace helper
