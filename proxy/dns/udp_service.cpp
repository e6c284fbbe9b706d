#include "proxy/dns/udp_service.h"

#include <optional>

#include "proxy/dns/ares_query.h"
#include "proxy/dns/message.h"
#include "proxy/dns/name_servers.h"
#include "proxy/dns/relay_slot.h"
#include "proxy/session/routing.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {
// One query. Every way through it ends the session, and with that the relay.
class UdpDnsRelay : Pooled<dns_query_relay_pool> {
public:
    UdpDnsRelay(proxy_session& session, const Socket& socket, std::string_view query)
        : session_(session), socket_(socket), query_(query) {
        timer_.add(kTimeout);
    }

    void handle_udp_dns_request() {
        const auto query = dns_message_parse(query_);
        if (!query) return proxy_session_refuse(session_, "No domain name found in DNS query");
        const std::string& name = query->name();
        log_intermediate(&session_, "UDP DNS request on domain %s", name.c_str());

        if (is_unwanted_discovery(query->questions.front())) {
            log_intermediate(&session_, "Dropping reverse lookup of name/service '%s'", name.c_str());
            return deny(*query);
        }
        const acl_match match = match_service_acl(*session_.service, name, {}, Transport::any);
        if (entry_is(match.entry, AccessKind::drop)) {
            log_dropped_name(session_, name, match);
            return deny(*query);
        }
        if (!Slot::is_free()) {
            log_about_peer(LOG_WARN, &session_, "Too many DNS queries under way; answering %s with a server failure",
                           name.c_str());
            return answer_with(*query, kDnsServerFailure);
        }
        slot_.emplace();
        const auto server = match.remotes.empty() ? direct_name_server() : std::nullopt;
        server ? relay_dns_query_direct(name, server->text()) : relay_through_service();
    }

private:
    using Slot = RelaySlot<RelayKind::udp>;
    static constexpr std::chrono::seconds kTimeout{20};

    bool is_unwanted_discovery(const DnsQuestion& question) const {
        return session_.service->drop_local_name_service_discovery && question.type == kDnsTypePtr &&
               question.record_class == kDnsClassInternet && is_local_reverse_lookup(question.name);
    }

    void deny(const DnsQuery& query) { answer_with(query, kDnsNoSuchDomain); }

    void answer_with(const DnsQuery& query, uint16_t response_code) {
        const auto reply = dns_reply_build(query, response_code);
        reply ? send_dns_response(*reply) : proxy_session_stop(session_);
    }

    std::optional<SocketAddress> direct_name_server() {
        service& service = *session_.service;
        const auto host = next_plain_dns_host(service, true);
        if (!host || !dns_host_is_direct(service, *host) || dns_host_is_ourselves(service, *host)) return std::nullopt;
        return host->endpoint.addresses.front();
    }

    void relay_dns_query_direct(const std::string& name, const std::string& server) {
        log_intermediate(&session_, "Relayed DNS query for %s directly to %s", name.c_str(), server.c_str());
        log_verbose(&session_, "Lookup relay to '%s'", server.c_str());
        direct_.emplace(&session_, [this](resolv_query::Result result) {
            if (result.status == ARES_SUCCESS) return send_dns_response(std::move(result.answer));
            const bool not_found = result.status == ARES_ENODATA || result.status == ARES_ECONNREFUSED;
            fail(std::string("DNS query relay failed: ") + ares_strerror(not_found ? ARES_ENOTFOUND : result.status));
        });
        direct_->relay(query_, server);
    }

    void relay_through_service() {
        AddressList own = session_.service->local_host->addresses;
        for (SocketAddress& address : own) {
            if (address.ip.is_unspecified()) address.ip = loopback_address(address.ip.is_v6);
        }
        outbound_pool->start_connection(
            session_, own, {}, CP_FLAG_HOST | CP_FLAG_EXCLUSIVE,
            {[this](PooledConnection connection) { send_framed_query(std::move(connection.stream)); },
             [this] { proxy_session_fail(session_, "Failed to connect to self to relay DNS query"); }});
    }

    void send_framed_query(StreamPtr stream) {
        stream_ = std::move(stream);
        stream_->handlers.read = [this] {
            if (const auto reply = first_dns_frame(stream_->input().view())) send_dns_response(std::string(*reply));
        };
        stream_->handlers.event = [this](StreamEvent) { fail("DNS query relay failed"); };
        stream_->set_watermark(kLargestDnsFrame);
        set_tcp_nodelay(stream_->socket());
        stream_->write(dns_frame(query_));
    }

    void send_dns_response(std::string reply) {
        if (reply.size() >= 2) reply.replace(0, 2, query_, 0, 2);  // the id
        if (!send_datagram(socket_, reply, session_.client_addr)) {
            log_error(&session_, "Failed to send DNS query response (%s)", socket_error_text().c_str());
        }
        proxy_session_stop(session_);
    }

    void fail(const std::string& reason) {
        log_error(&session_, "%s", reason.c_str());
        proxy_session_fail(session_, "Failed to send/receive DNS query relay");
    }

    proxy_session& session_;
    const Socket& socket_;
    std::string query_;
    std::optional<Slot> slot_;
    std::optional<resolv_query> direct_;
    StreamPtr stream_;
    Timer timer_{[this] { fail("Relayed DNS query timed out"); }};
};

void handle_udp_dns_datagram(service& service, const Socket& socket, const Datagram& datagram) {
    proxy_session& session = proxy_session_create(service);
    session.client_addr = datagram.sender;
    session.dns_relay = std::make_shared<UdpDnsRelay>(session, socket, datagram.bytes);
    session.dns_relay->handle_udp_dns_request();
}

}  // namespace drovel
