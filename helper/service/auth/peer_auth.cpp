#include "helper/service/auth/peer_auth.h"

#include "common/program_path.h"
#include "common/utf.h"
#include "helper/service/auth/client_process.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/process_control.h"
#include "helper/service/log.h"

namespace helper {
namespace {

using ipc::PeerAuthReason;

constexpr unsigned kPathLimit = 65536;

}  // namespace

PeerIdentity peer_identity_init() {
    const std::wstring own_path = common::program_path();
    if (own_path.empty()) {
        log("peer auth: cannot read the service's own image path (error %lu, or longer than %u characters)",
            GetLastError(), kPathLimit);
        return {};
    }
    const std::string path = common::to_utf8(own_path);
    const std::string folder = lumrel::path_dirname(path);
    if (folder.empty()) {
        log("peer auth: the service's image path has no directory part, clients are not filtered by location");
    }
    if (!own_image_has_signature()) return {.enabled = false, .install_folder = folder};
    return {.signer = image_signer(path), .install_folder = folder};
}

void PeerAuth::log_peer_auth_policy() const {
    if (!identity_.enabled) {
        log("peer auth: DISABLED -- the service image is not signed, so there is nothing to verify clients against "
            "(development build)");
    } else if (identity_.signer) {
        log("peer auth: clients must be signed with certificate %s and live in %s", identity_.signer->text().c_str(),
            identity_.install_folder.c_str());
    } else {
        log("peer auth: refusing every client -- the service could not establish its own identity");
    }
}

PeerAuthReason PeerAuth::verify_peer_process(const ClientIdentity& client) {
    if (!identity_.enabled) return PeerAuthReason::none;
    if (client.pid == 0) {
        log_for(Client::stranger, "peer auth: refusing an unidentified client");
        return PeerAuthReason::unidentified_process;
    }
    const ClientProcess process = open_client_process(client, Client::stranger);
    if (!process.handle) return PeerAuthReason::process_not_inspectable;
    if (const auto known = cached_verdict(client.pid, process.created_at)) return *known;

    const PeerAuthReason reason = verify_pipe_client(process.handle.get(), client.pid);
    remember({client.pid, process.created_at, reason});
    return reason;
}

PeerAuthReason PeerAuth::verify_pipe_client(HANDLE process, uint32_t pid) const {
    const std::optional<std::string> image = lumrel::process_image_path(process);
    if (!image) {
        log_for(Client::stranger,
                "peer auth: refusing pid %u, cannot read its image path (error %lu, or longer than %u characters)", pid,
                GetLastError(), kPathLimit);
        return PeerAuthReason::image_path_unreadable;
    }
    if (!identity_.install_folder.empty() && !lumrel::lies_in_folder(*image, identity_.install_folder)) {
        log_for(Client::stranger, "peer auth: refusing pid %u, image is outside the install directory", pid);
        return PeerAuthReason::outside_install_folder;
    }
    if (!identity_.signer) return PeerAuthReason::service_has_no_identity;
    const std::optional<Signer> signer = image_signer(*image);
    if (!signer) {
        log_for(Client::stranger, "peer auth: refusing pid %u, image is unsigned or its signature does not validate",
                pid);
        return PeerAuthReason::unsigned_image;
    }
    if (signer->thumbprint != identity_.signer->thumbprint) {
        log_for(Client::stranger,
                "peer auth: refusing pid %u, image is signed with another certificate: %s, the service's is %s", pid,
                signer->text().c_str(), identity_.signer->text().c_str());
        return PeerAuthReason::other_certificate;
    }
    return PeerAuthReason::none;
}

const char* PeerAuth::image_verdict(const std::string& path) const {
    const std::optional<std::string> full = lumrel::path_full(path);
    if (!full) return "the path is not valid";
    if (identity_.install_folder.empty()) return "the service's own directory is unknown";
    if (!lumrel::lies_in_folder(*full, identity_.install_folder)) return "the image is outside the service's directory";
    if (identity_.enabled && !image_signed_like_service(*full)) {
        return "the image is not signed with the service's certificate";
    }
    return nullptr;
}

bool PeerAuth::image_signed_like_service(const std::string& path) const {
    if (!identity_.signer) {
        log("peer auth: cannot vouch for '%s', the service has no identity of its own", path.c_str());
        return false;
    }
    const std::optional<Signer> signer = image_signer(path);
    if (!signer) {
        log("peer auth: '%s' is unsigned or its signature does not validate", path.c_str());
        return false;
    }
    if (signer->thumbprint == identity_.signer->thumbprint) return true;
    log("peer auth: '%s' is signed with another certificate: %s, the service's is %s", path.c_str(),
        signer->text().c_str(), identity_.signer->text().c_str());
    return false;
}

std::optional<PeerAuthReason> PeerAuth::cached_verdict(uint32_t pid, uint64_t created_at) const {
    const std::lock_guard lock(cache_mutex_);
    for (const CachedVerdict& verdict : cache_) {
        if (verdict.pid == pid && verdict.created_at == created_at) return verdict.reason;
    }
    return std::nullopt;
}

void PeerAuth::remember(const CachedVerdict& verdict) {
    const std::lock_guard lock(cache_mutex_);
    cache_[next_cache_slot_] = verdict;
    next_cache_slot_ = (next_cache_slot_ + 1) % cache_.size();
}

}  // namespace helper
