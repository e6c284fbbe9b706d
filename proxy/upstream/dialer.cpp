#include "proxy/upstream/dialer.h"

#include <event2/event.h>

#include "proxy/base/state.h"
#include "proxy/tls/stream.h"
#include "proxy/tls/verification.h"

namespace drovel {
namespace {

constexpr std::chrono::seconds kConnectTimeout{15};

}  // namespace

Dialer::Dialer(const SocketAddress& address, const pool_options& options, std::function<void(DialResult)> report)
    : address_(address), options_(options), report_(std::move(report)) {}

bool Dialer::start(const std::optional<IpAddress>& source) {
    if (!open_outbound_socket(source)) return false;
    set_tcp_nodelay(socket_);
    if (!start_connecting(socket_, address_)) return false;
    connecting_.emplace(socket_.get(), EV_WRITE, [this](short what) { pool_connect_cb(!(what & EV_WRITE)); });
    return connecting_->add(kConnectTimeout);
}

void Dialer::keep_idle(std::chrono::seconds timeout) {
    stream_->set_timeout(timeout);
    stream_->handlers.event = [this](StreamEvent) { finish(DialResult::expired); };
}

StreamPtr Dialer::take_stream() {
    stream_->handlers = {};
    stream_->clear_timeout();
    return std::move(stream_);
}

bool Dialer::open_outbound_socket(const std::optional<IpAddress>& source) {
    socket_ = open_socket(address_.ip.is_v6, SOCK_STREAM);
    if (!source || (socket_ && bind_socket(socket_, {*source}))) return static_cast<bool>(socket_);

    const int error = socket_error();
    log_error(owner, "%s %s: %s",
              socket_ ? "Failed to bind outbound socket to source" : "Failed to create outbound socket for source bind",
              source->text().c_str(), describe_socket_error(error).c_str());
    EVUTIL_SET_SOCKET_ERROR(error);
    return false;
}

void Dialer::pool_connect_cb(bool timed_out) {
    const int error = timed_out ? kErrorTimedOut : pending_error(socket_);
    if (is_not_yet(error)) {
        log_intermediate(owner, "Connect still in progress (%s), waiting", address_.text().c_str());
        connecting_->add(kConnectTimeout);
        return;
    }
    if (error != 0) {
        ++stats.connections_failed;
        const auto log = owner ? log_error : log_warn;
        log(owner, "Failed to connect to %s: %s", address_.text().c_str(), describe_socket_error(error).c_str());
        return finish(error == kErrorTimedOut ? DialResult::timed_out : DialResult::refused);
    }
    ++stats.connections_established;
    connecting_.reset();
    stream_ = Stream::create(std::move(socket_), kRelayWatermark);
    options_.tls.context ? start_handshake() : finish(DialResult::connected);
}

void Dialer::start_handshake() {
    tls_ = tls_client_stream_create(*stream_, address_, options_.tls, options_.cp_tls_split_size);
    if (!tls_) {
        log_error(owner, "Failed to create TLS buffer");
        return finish(DialResult::untrusted);
    }
    stream_->set_timeout(kConnectTimeout);
    stream_->handlers.event = [this](StreamEvent event) { pool_handshake_cb(event); };
    ++stats.tls_handshakes_attempted;
}

void Dialer::pool_handshake_cb(StreamEvent event) {
    if (event == StreamEvent::connected) {
        const bool trusted = is_trusted();
        ++(trusted ? stats.tls_handshakes_succeeded : stats.tls_handshakes_failed);
        return finish(trusted ? DialResult::connected : DialResult::untrusted);
    }
    log_warn(owner, "Failed to complete TLS handshake to %s: %s", address_.text().c_str(),
             handshake_failure_text(event).c_str());
    ++stats.tls_handshakes_failed;
    finish(event == StreamEvent::timeout ? DialResult::timed_out : DialResult::refused);
}

bool Dialer::is_trusted() {
    if (!options_.cp_strict_tls) return true;
    const Verification result = verify_server_certificate(tls_, options_.tls);
    if (result == Verification::match) return true;
    log_intermediate(owner, "Failed to verify TLS handshake to %s: %s", address_.text().c_str(),
                     verification_text(result));
    return false;
}

std::string Dialer::handshake_failure_text(StreamEvent event) const {
    if (std::string text = stream_->layer_error_text(); !text.empty()) return text;
    const int error = event == StreamEvent::timeout ? kErrorTimedOut : stream_->error();
    return error != 0 ? "socket error: " + describe_socket_error(error) : "the peer closed the connection";
}

void Dialer::finish(DialResult result) {
    if (result == DialResult::connected) {
        connected_ = true;
        set_tcp_nodelay(stream_->socket(), false);
    }
    const auto surviving_copy = report_;
    surviving_copy(result);
}

}  // namespace drovel
