// Which client owns the connection library, and the rules that follow from it.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "helper/service/client_identity.h"
#include "ipc/payloads.h"

namespace helper {

struct OwnerRecord {
    uint32_t logon_session = 0;
    uint32_t pid = 0;
    uint32_t session_number = 0;  // of the pipe session that made the claim

    bool operator==(const OwnerRecord&) const = default;
};

using Owner = std::optional<OwnerRecord>;

bool shares_logon_session(const Owner& owner, const ClientIdentity& caller);
bool gate_allows(const Owner& owner, const ClientIdentity& caller);
bool claim_is_new_owner(const Owner& owner, const ClientIdentity& caller);
bool claim_needs_reset(bool new_owner, bool library_clean);
bool owner_disconnect_resets(const Owner& owner, uint32_t session_number);
bool owner_logoff_resets(const Owner& owner, uint32_t logon_session);
bool session_change_is_logoff(uint32_t event_type);

// The values are the bits of an ENABLE_TCP_STATS request that ask for them.
enum class TcpStatsScope : uint32_t {
    none = 0,
    own_session = ipc::kTcpStatsOwnSession,
    engines = ipc::kTcpStatsEngines
};

TcpStatsScope tcp_stats_access(uint32_t process_logon_session, bool in_service_folder, const Owner& owner,
                               const ClientIdentity& caller);

class Ownership {
public:
    struct Claim {
        bool new_owner;  // another process than before
        bool changed;    // another pipe session than before
    };

    Owner current() const;

    // A caller that cannot be identified leaves the library without an owner.
    Claim claim_ownership(const ClientIdentity& caller, uint32_t session_number);

    // Returns the owner that was dropped: any, or one that meets the condition.
    Owner drop_ownership();
    Owner drop_ownership_if(const std::function<bool(const Owner&)>& condition);

private:
    mutable std::mutex ownership_lock_;
    Owner owner_;
};

}  // namespace helper
