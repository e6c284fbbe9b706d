#include "proxy/session/session.h"

#include <algorithm>

#include "common/text.h"
#include "proxy/tls/stream.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {
namespace {

constexpr size_t kLongestHost = 259;

std::list<std::shared_ptr<proxy_session>> sessions;

void release_everything(proxy_session& session) {
    session.socks_timer.reset();
    session.lookup.reset();
    outbound_pool->forget_session(session);
    release_server(session);
    session.client.reset();
    session.udp.reset();
    session.dns_request.reset();
    session.dns_relay.reset();
}

void proxy_session_delete(proxy_session& session) {
    release_everything(session);
    --stats.active_sessions;
    if (session.type == ServiceType::dns) --stats.active_dns_sessions;
    const long long milliseconds = (Clock::now() - session.created_at) / std::chrono::milliseconds(1);
    log_verbose(&session,
                "Session deleted after %lld ms, sent %" PRIu64 " bytes, received %" PRIu64
                " bytes [active sessions: %u]",
                milliseconds, session.sent_bytes, session.received_bytes, stats.active_sessions.load());
    dispose_later(std::move(*session.place));
    sessions.erase(session.place);
}

// The text between the brackets, when there are any.
std::optional<std::string_view> session_dest_span(std::string_view host) {
    const size_t open = host.find('[');
    if (open == std::string_view::npos) return host;
    const size_t close = host.find(']', open);
    if (close == std::string_view::npos || close == open + 1) return std::nullopt;
    return host.substr(open + 1, close - open - 1);
}

}  // namespace

proxy_session& proxy_session_create(service& service) {
    proxy_session& session = *sessions.emplace_back(std::make_shared<proxy_session>());
    session.place = std::prev(sessions.end());
    session.id = ++stats.requests_handled;
    session.service = &service;
    session.type = service.in_type;
    session.created_at = Clock::now();

    const uint32_t active = ++stats.active_sessions;
    if (session.type == ServiceType::dns) ++stats.active_dns_sessions;
    stats.max_concurrent_requests = std::max(stats.max_concurrent_requests, active);
    log_verbose(nullptr, "Created session [%" PRIu64 "] for service '%s' [active sessions: %u]", session.id,
                service.name.c_str(), active);
    return session;
}

bool proxy_session_attach_client(proxy_session& session, Socket socket, const SocketAddress& address) {
    session.client_addr = address;
    // The relay writes what it reads at once. Held back for the client's delayed acknowledgement, the tail of every
    // answer longer than one read would wait up to 200 ms on a kept-alive connection.
    set_tcp_nodelay(socket);
    session.client = Stream::create(std::move(socket), kHandshakeWatermark);
    const auto& tls = session.service->tls_server_context;
    return !tls || tls_server_stream_create(*session.client, *tls);
}

void proxy_session_stop(proxy_session& session) {
    if (session.has(STOPPING)) return;
    session.set(STOPPING);
    proxy_session_delete(session);
}

void proxy_session_stop_after_flush(proxy_session& session) {
    if (!session.client || session.client->queued() == 0) return proxy_session_stop(session);
    log_yap(&session, "Deferring session kill until the client buffer drains");
    release_server(session);
    session.client->set_reading(false);
    session.client->handlers = {.drained = bound(session, proxy_session_stop),
                                .event = [&session](StreamEvent) { proxy_session_stop(session); }};
}

void proxy_session_fail(proxy_session& session, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log_error(&session, "%s", common::vformat(format, arguments).c_str());
    va_end(arguments);
    proxy_session_stop(session);
}

void proxy_session_refuse(proxy_session& session, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string reason = common::vformat(format, arguments);
    va_end(arguments);
    log_about_peer(LOG_ERROR, &session, "%s", reason.c_str());
    proxy_session_stop(session);
}

void proxy_session_delete_all() {
    while (!sessions.empty()) proxy_session_stop(*sessions.front());
}

void release_server(proxy_session& session) {
    if (!session.server) return;
    session.server.reset();
    session.server_pending = 0;
    if (session.route) outbound_pool->release_connection(session.server_addr);
}

bool set_destination(proxy_session& session, std::string_view host, uint16_t port) {
    const auto span = session_dest_span(host);
    if (!span) {
        log_about_peer(LOG_ERROR, &session, "Destination address appears to be an invalid IPv6 address");
        return false;
    }
    // A line break or a blank would let the client write into the request to an upstream.
    const auto is_unsafe = [](char c) { return common::is_control(c) || c == ' '; };
    if (span->empty() || span->size() > kLongestHost || std::ranges::any_of(*span, is_unsafe)) {
        const std::string_view shown = span->substr(0, kLongestHost);
        log_about_peer(LOG_ERROR, &session, "Refusing invalid destination '%.*s'", SPAN(shown));
        return false;
    }
    session.dest_host = std::string(*span);
    session.dest_port = port;
    return true;
}

void count_sent(proxy_session& session, size_t bytes) {
    session.sent_bytes += bytes;
    stats.bytes_sent += bytes;
}

void count_received(proxy_session& session, size_t bytes) {
    session.received_bytes += bytes;
    stats.bytes_received += bytes;
}

}  // namespace drovel
