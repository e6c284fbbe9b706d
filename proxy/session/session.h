// One client connection or datagram flow of a service, from its creation to its end.
#pragma once

#include <list>

#include "proxy/base/log.h"
#include "proxy/config/service.h"
#include "proxy/http/body.h"
#include "proxy/http/head.h"
#include "proxy/net/stream.h"

namespace drovel {

class Lookup;
class UdpAssociation;
struct StoredDnsRequest;
class UdpDnsRelay;

enum class RelayState {
    fresh,    // the client's request is being read
    waiting,  // for the route, the connection or the upstream's reply
    relaying,
};

enum SessionFlag : uint32_t {
    RAW_TUNNEL = 1 << 0,  // the client expects a plain byte stream: all but ordinary HTTP requests
    SOCKS_NAMES_HOST = 1 << 1,
    SOCKS_REPLY_SENT = 1 << 2,
    CONNECT_REPLY_SENT = 1 << 3,
    UPSTREAM_HEADER_SENT = 1 << 4,  // a Shadowsocks server has been told the destination
    CLIENT_ENDED_EARLY = 1 << 5,    // before relaying began; the server is told later
    CLIENT_STOPPED_READING = 1 << 6,
    SERVER_STOPPED_READING = 1 << 7,
    CLIENT_WRITE_SHUT_PENDING = 1 << 8,  // the server has ended, and the client's output is being flushed
    SERVER_WRITE_SHUT_PENDING = 1 << 9,
    CLIENT_WRITE_SHUT = 1 << 10,  // the server's end has been passed on to the client
    SERVER_WRITE_SHUT = 1 << 11,
    STOPPING = 1 << 12,
    CLIENT_SENT_MORE = 1 << 13,  // than its plain HTTP request
};

struct proxy_session : LogContext, Pooled<session_pool> {
    drovel::service* service = nullptr;
    ServiceType type = ServiceType::none;  // the service's, until a probe has decided
    Clock::time_point created_at;
    RelayState relay_state = RelayState::fresh;
    uint32_t flags = 0;

    StreamPtr client;
    SocketAddress client_addr;
    std::string dest_host;  // without brackets
    uint16_t dest_port = 0;

    acl_match match;                   // the routing decision
    compound_remote* route = nullptr;  // the remote that carries the session; none when it goes directly
    StreamPtr server;
    SocketAddress server_addr;

    uint64_t client_pending = 0;  // bytes queued to each side since its output was last empty
    uint64_t server_pending = 0;
    uint64_t sent_bytes = 0;
    uint64_t received_bytes = 0;

    // The state of the front ends and the upstream protocols. Dropping one cancels its work.
    RequestHead head;
    RequestBody request_body;  // of a plain HTTP request
    int auth_attempts = 0;
    int socks_state = 0;  // the version of the client's request
    std::unique_ptr<Timer> socks_timer;
    std::shared_ptr<Lookup> lookup;
    std::shared_ptr<UdpAssociation> udp;
    std::shared_ptr<StoredDnsRequest> dns_request;
    std::shared_ptr<UdpDnsRelay> dns_relay;

    std::list<std::shared_ptr<proxy_session>>::iterator place;

    bool has(SessionFlag flag) const { return (flags & flag) != 0; }
    void set(SessionFlag flag) { flags |= flag; }
    Protocol route_protocol() const { return route ? route->protocol : Protocol::direct; }
    bool serves_http() const { return type == ServiceType::http || type == ServiceType::https; }
};

proxy_session& proxy_session_create(service& service);

bool proxy_session_attach_client(proxy_session& session, Socket socket, const SocketAddress& address);

// Ends the session at once. Its record stays readable until the running callback returns, but holds nothing.
void proxy_session_stop(proxy_session& session);

// Ends it when the client has got what is queued.
void proxy_session_stop_after_flush(proxy_session& session);

// Logs the error and ends the session.
VELQUIN_PRINTF(2, 3) void proxy_session_fail(proxy_session& session, const char* format, ...);
// The same for a session that ends because its peer sent what it must not: the line is one of log_about_peer's.
VELQUIN_PRINTF(2, 3) void proxy_session_refuse(proxy_session& session, const char* format, ...);

void proxy_session_delete_all();

// Closes the server side and gives its place in the pool back.
void release_server(proxy_session& session);

// Refuses, with an error, a host that could not be passed on safely. Brackets around it are dropped.
bool set_destination(proxy_session& session, std::string_view host, uint16_t port);

void count_sent(proxy_session& session, size_t bytes);
void count_received(proxy_session& session, size_t bytes);

// A stream handler or callback that runs `step` on the session.
template <typename... Arguments>
auto bound(proxy_session& session, void (*step)(proxy_session&, Arguments...)) {
    return [&session, step](Arguments... arguments) { step(session, std::forward<Arguments>(arguments)...); };
}

}  // namespace drovel
