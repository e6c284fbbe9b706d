// Client TLS sessions, kept so that the next connection to the same server can resume one.
#pragma once

#include <openssl/ssl.h>

#include <string>

#include "proxy/net/address.h"

namespace drovel {

// Whose sessions may stand in for each other.
struct TlsPeer {
    const SSL_CTX* context = nullptr;
    SocketAddress address;
    std::string name;

    bool operator==(const TlsPeer&) const = default;
};

// Has the new sessions of a client context come here.
void tls_session_cache_serve(SSL_CTX* context);

// Offers a cached session, and files the connection's new ones under `peer`, which must outlive it.
void tls_session_cache_attach(SSL* connection, TlsPeer& peer);

void tls_session_cache_clear();

}  // namespace drovel
