// Makes one outbound connection, TCP and then TLS if asked, and looks after it until someone takes it.
#pragma once

#include "proxy/base/log.h"
#include "proxy/config/compound_remote.h"
#include "proxy/net/stream.h"

namespace drovel {

enum class DialResult {
    connected,
    refused,
    timed_out,
    untrusted,  // the server answered, but TLS with it is not to be had
    expired,    // after `keep_idle`: its time ran out, or the peer closed it
};

class Dialer {
public:
    // `options` must outlive the dialer. `report` runs from the loop and may destroy the dialer.
    Dialer(const SocketAddress& address, const pool_options& options, std::function<void(DialResult)> report);

    // After a failure socket_error tells why.
    bool start(const std::optional<IpAddress>& source);

    bool is_connected() const { return connected_; }
    void keep_idle(std::chrono::seconds timeout);
    StreamPtr take_stream();

    // The session that the connection is made for, if any.
    const LogContext* owner = nullptr;

private:
    bool open_outbound_socket(const std::optional<IpAddress>& source);
    void pool_connect_cb(bool timed_out);
    void start_handshake();
    void pool_handshake_cb(StreamEvent event);
    bool is_trusted();
    std::string handshake_failure_text(StreamEvent event) const;
    void finish(DialResult result);

    SocketAddress address_;
    const pool_options& options_;
    std::function<void(DialResult)> report_;
    Socket socket_;  // until the stream takes it over
    std::optional<Event> connecting_;
    StreamPtr stream_;
    SSL* tls_ = nullptr;
    bool connected_ = false;
};

}  // namespace drovel
