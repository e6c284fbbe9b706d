#include "helper/service/dispatch/ownership.h"

#include <utility>

namespace helper {

bool shares_logon_session(const Owner& owner, const ClientIdentity& caller) {
    return owner && caller.known && caller.logon_session == owner->logon_session;
}

bool gate_allows(const Owner& owner, const ClientIdentity& caller) {
    return !owner || shares_logon_session(owner, caller);
}

bool claim_is_new_owner(const Owner& owner, const ClientIdentity& caller) {
    return !(shares_logon_session(owner, caller) && caller.pid != 0 && caller.pid == owner->pid);
}

bool claim_needs_reset(bool new_owner, bool library_clean) {
    return new_owner && !library_clean;
}

bool owner_disconnect_resets(const Owner& owner, uint32_t session_number) {
    return owner && owner->session_number == session_number;
}

bool owner_logoff_resets(const Owner& owner, uint32_t logon_session) {
    return owner && owner->logon_session == logon_session;
}

bool session_change_is_logoff(uint32_t event_type) {
    constexpr uint32_t kSessionLogoff = 6;  // WTS_SESSION_LOGOFF
    return event_type == kSessionLogoff;
}

TcpStatsScope tcp_stats_access(uint32_t process_logon_session, bool in_service_folder, const Owner& owner,
                               const ClientIdentity& caller) {
    if (!caller.known) return TcpStatsScope::none;
    if (process_logon_session == caller.logon_session) return TcpStatsScope::own_session;
    return in_service_folder && gate_allows(owner, caller) ? TcpStatsScope::engines : TcpStatsScope::none;
}

Owner Ownership::current() const {
    const std::lock_guard lock(ownership_lock_);
    return owner_;
}

Ownership::Claim Ownership::claim_ownership(const ClientIdentity& caller, uint32_t session_number) {
    const std::lock_guard lock(ownership_lock_);
    const Owner claimant = caller.known ? Owner({caller.logon_session, caller.pid, session_number}) : std::nullopt;
    const Owner previous = std::exchange(owner_, claimant);
    return {.new_owner = claim_is_new_owner(previous, caller), .changed = previous != claimant};
}

Owner Ownership::drop_ownership() {
    return drop_ownership_if([](const Owner&) { return true; });
}

Owner Ownership::drop_ownership_if(const std::function<bool(const Owner&)>& condition) {
    const std::lock_guard lock(ownership_lock_);
    return condition(owner_) ? std::exchange(owner_, std::nullopt) : std::nullopt;
}

}  // namespace helper
