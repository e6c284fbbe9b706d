#include "proxy/dns/tcp_service.h"

#include "proxy/dns/doh.h"
#include "proxy/dns/message.h"
#include "proxy/dns/name_servers.h"
#include "proxy/dns/own_legs.h"
#include "proxy/dns/relay_slot.h"
#include "proxy/session/relay.h"
#include "proxy/session/routing.h"
#include "proxy/tls/stream.h"
#include "proxy/tls/verification.h"

namespace drovel {

// The first query of a connection. Later ones on a kept connection are relayed as they come, holding nothing.
struct StoredDnsRequest : Pooled<dns_query_pool> {
    std::string name;
    std::string bytes;                   // as they go to the name server
    std::optional<TlsSettings> doh_tls;  // for a server that is asked over HTTPS

    // Held until the answer has been passed to the client, or the name server's time is up; none for a UDP query
    // that the service relays to itself, which holds its slot on the UDP side.
    std::optional<RelaySlot<RelayKind::tcp>> slot;
    std::optional<Timer> deadline;
    std::string answer_head;      // the first two bytes that the name server sends back
    uint64_t answered_after = 0;  // bytes to the client, once they are known

    void release() {
        slot.reset();
        deadline.reset();
    }
};

namespace {

void answer_and_stop(proxy_session& session, const std::optional<std::string_view>& answer) {
    if (answer) send_to_client(session, dns_frame(*answer));
    if (session.dns_request) session.dns_request->release();
    proxy_session_stop_after_flush(session);
}

void hold_slot(proxy_session& session, bool counted_here) {
    StoredDnsRequest& stored = *session.dns_request;
    if (counted_here) stored.slot.emplace();
    stored.deadline.emplace([&session] {
        proxy_session_fail(session, "DNS query for %s to %s:%d not answered within %lld s; ending its connection",
                           session.dns_request->name.c_str(), session.dest_host.c_str(), session.dest_port,
                           static_cast<long long>(kLongestRelay.count()));
    });
    stored.deadline->add(kLongestRelay);
}

// The relay carries the answer, and whatever follows on a kept connection, as it is; once the first answer has gone
// to the client, the query's slot is given back.
void relay_first_answer(proxy_session& session, const std::function<void()>& relay) {
    StoredDnsRequest& stored = *session.dns_request;
    if (stored.answer_head.size() < 2) {
        const std::string_view arrived = session.server->input().view();
        stored.answer_head.append(arrived.substr(0, 2 - stored.answer_head.size()));
        if (stored.answer_head.size() == 2) {
            stored.answered_after +=
                2 + (static_cast<uint8_t>(stored.answer_head[0]) << 8 | static_cast<uint8_t>(stored.answer_head[1]));
        }
    }
    relay();
    if (!session.dns_request || stored.answer_head.size() < 2 || session.received_bytes < stored.answered_after) return;
    stored.release();
    session.server->handlers.read = relay;
}

void watch_for_first_answer(proxy_session& session) {
    session.dns_request->answered_after = session.received_bytes;
    session.server->handlers.read = [&session, relay = session.server->handlers.read] {
        relay_first_answer(session, relay);
    };
}

bool store_request(proxy_session& session, const dns_host& host, const std::string& name, const std::string& query) {
    StoredDnsRequest& stored = *(session.dns_request = std::make_shared<StoredDnsRequest>());
    stored.name = name;
    if (host.type != DnsHostType::doh) {
        stored.bytes = dns_frame(query);
        return true;
    }
    const auto request = doh_request_create(host, query);
    if (!request) return false;
    stored.bytes = request->build();
    stored.doh_tls = default_tls_settings(request->host());
    return true;
}

void forward_query(proxy_session& session, const std::string& name, const std::string& query, bool counted_here) {
    service& service = *session.service;
    auto host = next_dns_host_preferring(service, false);
    if (!host) host = next_dns_host(service);
    if (!host)
        return proxy_session_fail(session, "Service '%s' has no DNS host registered to send queries to",
                                  service.name.c_str());

    const bool direct = dns_host_is_direct(service, *host);
    if ((direct && dns_host_is_ourselves(service, *host)) || !store_request(session, *host, name, query)) {
        return proxy_session_stop(session);
    }
    hold_slot(session, counted_here);
    session.set(RAW_TUNNEL);
    session.dest_host = host->endpoint.addresses.front().ip.text();
    session.dest_port = host->endpoint.port;
    disable_client_data_flow(session);
    log_intermediate(&session, "Forwarding DNS query for %s to %s:%d %s", name.c_str(), session.dest_host.c_str(),
                     session.dest_port, direct ? "directly" : "via VPN");
    route_session(session);
}

void read_doh_response(proxy_session& session) {
    const DohResponse response = parse_doh_response(session.server->input().view());
    if (!response.error.empty()) return proxy_session_fail(session, "%s", response.error.c_str());
    if (response.answer) answer_and_stop(session, response.answer);
}

// The query leaves only for a server that has proved its name.
void send_doh_request(proxy_session& session, SSL* connection) {
    const Verification result = verify_server_certificate(connection, *session.dns_request->doh_tls);
    if (result != Verification::match) {
        return proxy_session_fail(session, "Failed to verify TLS handshake to %s:%d: %s", session.dest_host.c_str(),
                                  session.dest_port, verification_text(result));
    }
    session.server->handlers.read = bound(session, read_doh_response);
    session.server->set_watermark(kLargestHead + kLargestDnsFrame);
    send_to_server(session, session.dns_request->bytes);
}

void start_doh(proxy_session& session) {
    send_to_server(session, "");  // a Shadowsocks server must hear the destination outside TLS
    const SocketAddress server{*IpAddress::parse(session.dest_host), session.dest_port};
    SSL* connection = tls_client_stream_create(*session.server, server, *session.dns_request->doh_tls,
                                               session.route ? session.route->options.cp_tls_split_size : 0);
    if (!connection) return proxy_session_fail(session, "Failed to create SSL stream for DoH request");
    session.server->handlers = {.event = [&session, connection](StreamEvent event) {
        event == StreamEvent::connected ? send_doh_request(session, connection) : server_event_cb(session, event);
    }};
    session.server->set_watermark(kRelayWatermark);
}

// A UDP query that the service relays to itself comes from a connection that drovel holds open.
bool is_relayed_from_udp(const proxy_session& session) {
    const auto local = local_address(session.client->socket().get());
    return local && OwnLeg::is_other_end(session.client_addr, *local);
}

}  // namespace

void route_dns_query(proxy_session& session) {
    Buffer& input = session.client->input();
    const auto frame = first_dns_frame(input.view());
    if (!frame) return session.client->set_watermark(kLargestDnsFrame);
    const std::string bytes(*frame);
    input.consume(2 + bytes.size());

    const auto query = dns_message_parse(bytes);
    if (!query) return proxy_session_refuse(session, "No domain name found in DNS query");
    const AclHit hit = acl_lookup(session.service->acl_tables, query->name(), {}, Transport::any);
    if (entry_is(hit.entry, AccessKind::drop)) {
        log_dropped_name(session, query->name(), hit);
        return answer_and_stop(session, dns_reply_build(*query, kDnsNoSuchDomain));
    }
    const bool counted_here = !is_relayed_from_udp(session);
    if (counted_here && !RelaySlot<RelayKind::tcp>::is_free()) {
        log_about_peer(LOG_WARN, &session, "Too many DNS queries under way; answering %s with a server failure",
                       query->name().c_str());
        return answer_and_stop(session, dns_reply_build(*query, kDnsServerFailure));
    }
    forward_query(session, query->name(), bytes, counted_here);
}

void dns_upstream_connected(proxy_session& session) {
    if (session.dns_request->doh_tls) return start_doh(session);
    set_tcp_nodelay(session.server->socket());
    send_to_server(session, session.dns_request->bytes);
    start_relaying(session);
    if (session.dns_request) watch_for_first_answer(session);
}

}  // namespace drovel
