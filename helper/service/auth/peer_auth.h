// Admits only clients and programs that lie beside the service and carry its code-signing certificate.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "common/win32.h"
#include "helper/service/auth/image_signer.h"
#include "helper/service/client_identity.h"
#include "ipc/payloads.h"

namespace helper {

struct PeerIdentity {
    bool enabled = true;           // off only for a build without any signature
    std::optional<Signer> signer;  // the service's own; without it every client is refused
    std::string install_folder;
};

// Establishes the running service's identity.
PeerIdentity peer_identity_init();

class PeerAuth {
public:
    explicit PeerAuth(PeerIdentity identity) : identity_(std::move(identity)) {}

    const PeerIdentity& get_peer_identity() const { return identity_; }
    void log_peer_auth_policy() const;

    // PeerAuthReason::none accepts the client. From any thread.
    ipc::PeerAuthReason verify_peer_process(const ClientIdentity& client);

    // Why the service will not run the program, or null.
    const char* image_verdict(const std::string& path) const;

private:
    // A process is known by its id together with its creation time.
    struct CachedVerdict {
        uint32_t pid = 0;
        uint64_t created_at = 0;
        ipc::PeerAuthReason reason{};
    };

    ipc::PeerAuthReason verify_pipe_client(HANDLE process, uint32_t pid) const;
    bool image_signed_like_service(const std::string& path) const;
    std::optional<ipc::PeerAuthReason> cached_verdict(uint32_t pid, uint64_t created_at) const;
    void remember(const CachedVerdict& verdict);

    const PeerIdentity identity_;
    mutable std::mutex cache_mutex_;
    std::array<CachedVerdict, 8> cache_{};
    size_t next_cache_slot_ = 0;
};

}  // namespace helper
