// Puts TLS around a stream. The stream reports `connected` when the handshake has finished.
#pragma once

#include "proxy/net/stream.h"
#include "proxy/tls/context.h"

namespace drovel {

// Returns the connection, which the stream owns, or null. The handshake does not verify the server: the caller does.
// With a `split_size` the ClientHello leaves in small segments, to get past filters that read single packets.
SSL* tls_client_stream_create(Stream& stream, const SocketAddress& peer, const TlsSettings& settings,
                              uint8_t split_size);

bool tls_server_stream_create(Stream& stream, const TlsContext& context);

}  // namespace drovel
