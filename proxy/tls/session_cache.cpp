#include "proxy/tls/session_cache.h"

#include <algorithm>
#include <list>

#include "common/owner.h"
#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr int kMostUses = 5;
constexpr int kSessionsPerPeer = 3;

// Entries hold and hand out copies, since OpenSSL spoils the session of a connection that ends badly.
using Session = common::Pointer<SSL_SESSION, SSL_SESSION_free>;

struct Entry {
    TlsPeer peer;
    Session session;
    int uses = 0;
};

std::list<Entry> entries;

std::list<Entry>::iterator most_used(const TlsPeer& peer) {
    entries.remove_if([](const Entry& entry) { return entry.uses >= kMostUses; });
    auto best = entries.end();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->peer == peer && (best == entries.end() || entry->uses > best->uses)) best = entry;
    }
    return best;
}

int on_new_session(SSL* connection, SSL_SESSION* session) {
    const auto* peer = static_cast<const TlsPeer*>(SSL_get_app_data(connection));
    if (!peer || peer->name.empty()) return 0;
    const auto oldest = most_used(*peer);
    if (std::ranges::count(entries, *peer, &Entry::peer) >= kSessionsPerPeer) entries.erase(oldest);
    if (Session copy{SSL_SESSION_dup(session)}) {
        entries.push_back({*peer, std::move(copy)});
    } else {
        log_error(nullptr, "Failed to create TLS session cache entry");
    }
    return 0;  // the original stays OpenSSL's
}

}  // namespace

void tls_session_cache_serve(SSL_CTX* context) {
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, on_new_session);
}

void tls_session_cache_attach(SSL* connection, TlsPeer& peer) {
    SSL_set_app_data(connection, &peer);
    const auto entry = most_used(peer);
    if (entry == entries.end()) return;
    ++entry->uses;
    const Session copy(SSL_SESSION_dup(entry->session.get()));
    if (!copy || !SSL_set_session(connection, copy.get())) entries.erase(entry);
}

void tls_session_cache_clear() {
    entries.clear();
}

}  // namespace drovel
