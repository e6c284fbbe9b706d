#include "proxy/session/relay.h"

#include "proxy/dns/message.h"
#include "proxy/socks/wire.h"

namespace drovel {
namespace {

// How long a session may take to get connected after its client has finished sending.
constexpr std::chrono::seconds kEndedClientTimeout{30};

// The two directions mirror each other; this is what tells them apart.
struct Side {
    StreamPtr proxy_session::*stream;
    uint64_t proxy_session::*pending;
    SessionFlag stopped_reading;
    SessionFlag write_shut_pending;
    SessionFlag write_shut;
    const char* title;
    const char* name;

    const Side& other() const;
};

constexpr Side kClient{&proxy_session::client,
                       &proxy_session::client_pending,
                       CLIENT_STOPPED_READING,
                       CLIENT_WRITE_SHUT_PENDING,
                       CLIENT_WRITE_SHUT,
                       "Client",
                       "client"};
constexpr Side kServer{&proxy_session::server,
                       &proxy_session::server_pending,
                       SERVER_STOPPED_READING,
                       SERVER_WRITE_SHUT_PENDING,
                       SERVER_WRITE_SHUT,
                       "Server",
                       "server"};

const Side& Side::other() const {
    return this == &kClient ? kServer : kClient;
}

Stream& stream_of(proxy_session& session, const Side& side) {
    return *(session.*side.stream);
}

bool is_done_with(const proxy_session& session, const Side& side) {
    return session.has(side.stopped_reading) || session.has(side.write_shut);
}

void end_check(proxy_session& session) {
    if (is_done_with(session, kClient) && is_done_with(session, kServer)) proxy_session_stop(session);
}

void mark_emptied(proxy_session& session, const Side& side) {
    log_yap(&session, "%s out buffer emptied", side.title);
    session.*side.pending = 0;
}

// `size` is what the bytes count for. With `more_follows` they may wait for the next write to join them.
void write_to(proxy_session& session, const Side& side, std::string_view bytes, size_t size,
              bool more_follows = false) {
    Stream& stream = stream_of(session, side);
    stream.write(bytes, more_follows);
    const uint64_t pending = session.*side.pending += size;
    log_yap(&session, "%s wrote %zu bytes to %s. %s buffer now has %" PRIu64 " bytes.", side.other().title, size,
            side.name, side.title, pending);
    if (stream.queued() == 0) return mark_emptied(session, side);
    if (pending > kRelayWatermark && session.relay_state == RelayState::relaying) {
        log_yap(&session, "Disabling %s data reads (watermark)", side.other().name);
        stream_of(session, side.other()).set_reading(false);
    }
}

void shut(proxy_session& session, const Side& side) {
    stream_of(session, side).shutdown_sending();
    session.set(side.write_shut);
}

void on_drained(proxy_session& session, const Side& side) {
    if (session.*side.pending > kRelayWatermark) {
        log_yap(&session, "%s buffer drained, enabling %s reads (watermark). %s buffer has 0 bytes pending.",
                side.title, side.other().name, side.title);
        stream_of(session, side.other()).set_reading(true);
    }
    mark_emptied(session, side);
    if (!session.has(side.write_shut_pending) || session.has(side.write_shut)) return;
    shut(session, side);
    log_verbose(&session, "%s stopped writing finalized", side.other().title);
    end_check(session);
}

void pass_end_on(proxy_session& session, const Side& side);

// A session carries one plain HTTP request to the origin that it names: what its client sends after the request is
// dropped. Once the answer has begun, the origin is also told that nothing more comes, so that one that keeps its
// connection alive in spite of "Connection: close" still ends the session. Not before: bytes that follow a request at
// once (an empty line after a body, a request sent without waiting for the answer) come before it, and some servers
// (ss-server among them) take the end of their client's sending for a client that has left, and drop the answer.
void drop_after_http_request(proxy_session& session) {
    if (!session.has(CLIENT_SENT_MORE)) {
        session.set(CLIENT_SENT_MORE);
        log_intermediate(&session, "Client sent more after its request to %s; it is not passed on",
                         session.dest_host.c_str());
    }
    if (session.received_bytes == 0) return;
    pass_end_on(session, kClient);
    end_check(session);
}

// Bytes for a side that can no longer read are still taken and dropped: refusing them would reset their
// sender, which may not have received everything yet. `before` goes out in the same write as the client's bytes.
void relay_client_input(proxy_session& session, std::string_view before) {
    Buffer& input = session.client->input();
    const size_t size = session.type == ServiceType::dns ? size_of_whole_dns_frames(input.view()) : input.size();
    const std::string_view bytes = input.view().substr(0, size);
    const bool is_http_request = session.serves_http() && !session.has(RAW_TUNNEL);
    const size_t part = is_http_request ? session.request_body.take(bytes) : size;
    if (!session.has(SERVER_STOPPED_READING)) {
        before.empty() ? send_to_server(session, bytes.substr(0, part))
                       : send_to_server(session, std::string(before).append(bytes.substr(0, part)));
    }
    input.consume(size);
    if (part < size) drop_after_http_request(session);
}

void client_read_cb(proxy_session& session) {
    relay_client_input(session, {});
}

// While the server's reads come back full, the client's sends may wait for each other and leave in fewer packets;
// the read that ends the burst, or the server's rest, lets them go at once.
void server_read_cb(proxy_session& session) {
    Buffer& input = session.server->input();
    if (!session.has(CLIENT_STOPPED_READING)) {
        send_to_client(session, input.view(), session.server->more_input_follows());
    }
    input.clear();
}

void server_rested(proxy_session& session) {
    if (session.client) session.client->release_held();
}

// The side sends no more: the other learns of it once it has everything.
void pass_end_on(proxy_session& session, const Side& side) {
    const Side& other = side.other();
    if (session.has(other.write_shut) || session.has(other.write_shut_pending)) return;
    const size_t queued = stream_of(session, other).queued();
    if (queued == 0) return shut(session, other);
    log_verbose(&session, "%s write stop postponed; need to flush %zu bytes", side.title, queued);
    session.set(other.write_shut_pending);
}

// A client that has said all it had to say still wants its answer. One that left before our reply does not.
bool outlives_early_end(const proxy_session& session) {
    if (session.relay_state == RelayState::fresh || session.udp) return false;
    const bool awaits_reply = session.type == ServiceType::socks ? !session.has(SOCKS_REPLY_SENT)
                                                                 : session.serves_http() && session.has(RAW_TUNNEL);
    return !awaits_reply || !session.client->input().empty();
}

void on_end(proxy_session& session, const Side& side, StreamEvent event) {
    if (event == StreamEvent::error) {
        log_verbose(&session, "%s stopped reading", side.title);
        session.set(side.stopped_reading);
    }
    log_verbose(&session, "%s stopped writing", side.title);

    if (session.relay_state == RelayState::relaying) {
        if (event == StreamEvent::error) stream_of(session, side.other()).set_reading(true);
        pass_end_on(session, side);
        end_check(session);
    } else if (&side == &kClient && event == StreamEvent::end_of_file && outlives_early_end(session)) {
        session.set(CLIENT_ENDED_EARLY);
        session.client->set_timeout(kEndedClientTimeout);
    } else {
        proxy_session_stop(session);
    }
}

void enable_client_data_flow(proxy_session& session, std::string_view before) {
    log_yap(&session, "Enabling client data flow");
    relay_client_input(session, before);
    session.client->set_watermark(session.type == ServiceType::dns ? kLargestDnsFrame : kRelayWatermark);
}

void install_relay_handlers(proxy_session& session) {
    session.client->handlers = {bound(session, client_read_cb), [&session] { on_drained(session, kClient); },
                                bound(session, client_event_cb)};
    session.server->handlers = {bound(session, server_read_cb), [&session] { on_drained(session, kServer); },
                                bound(session, server_event_cb), bound(session, server_rested)};
}

}  // namespace

void client_event_cb(proxy_session& session, StreamEvent event) {
    if (event == StreamEvent::connected) return log_verbose(&session, "Session handshake with client succeeded");
    if (event != StreamEvent::timeout) return on_end(session, kClient, event);
    if (session.relay_state == RelayState::relaying) return;
    log_warn(&session, "Client timeout");
    proxy_session_stop(session);
}

// The server side has no time-out once the pool has handed it over.
void server_event_cb(proxy_session& session, StreamEvent event) {
    if (const std::string reason = session.server->layer_error_text(); !reason.empty()) {
        log_error(&session, "%.200s", reason.c_str());
    }
    on_end(session, kServer, event);
}

void disable_client_data_flow(proxy_session& session) {
    log_yap(&session, "Disabling client data flow");
    session.relay_state = RelayState::waiting;
    session.client->handlers.read = nullptr;
    session.client->set_watermark(kHandshakeWatermark);
    if (!session.has(CLIENT_ENDED_EARLY)) session.client->clear_timeout();
}

void start_relaying(proxy_session& session, std::string_view first) {
    session.relay_state = RelayState::relaying;
    session.head = {};
    install_relay_handlers(session);
    enable_client_data_flow(session, first);
    server_read_cb(session);
    session.server->set_watermark(kRelayWatermark);
    if (session.has(CLIENT_ENDED_EARLY)) pass_end_on(session, kClient);
}

void send_to_server(proxy_session& session, std::string_view bytes) {
    std::string with_header;
    size_t size = bytes.size();
    if (session.route_protocol() == Protocol::shadowsocks) {
        if (!session.has(UPSTREAM_HEADER_SENT)) {
            session.set(UPSTREAM_HEADER_SENT);
            bytes = with_header = socks_address_bytes(session.dest_host, session.dest_port).append(bytes);
        }
        size = ss_sealed_size(bytes.size()) + (with_header.empty() ? 0 : kShadowsocksSaltSize);
    }
    if (bytes.empty()) return;
    count_sent(session, size);
    write_to(session, kServer, bytes, size);
}

void send_to_client(proxy_session& session, std::string_view bytes, bool more_follows) {
    if (bytes.empty()) return;
    count_received(session, bytes.size());
    write_to(session, kClient, bytes, bytes.size(), more_follows);
}

}  // namespace drovel
