#include "proxy/dns/udp_service.h"

#include <event2/event.h>

#include <list>
#include <optional>

#include "proxy/dns/ares_query.h"
#include "proxy/dns/message.h"
#include "proxy/dns/name_servers.h"
#include "proxy/dns/own_legs.h"
#include "proxy/dns/relay_slot.h"
#include "proxy/session/routing.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {
// One query. Every way through it ends the session, and with that the relay.
class UdpDnsRelay : Pooled<dns_query_relay_pool> {
public:
    UdpDnsRelay(proxy_session& session, const Socket& socket, std::string_view query)
        : session_(session), socket_(socket), query_(query) {
        timer_.add(kLongestRelay);
    }
    UdpDnsRelay(const UdpDnsRelay&) = delete;
    UdpDnsRelay& operator=(const UdpDnsRelay&) = delete;

    ~UdpDnsRelay() {
        if (place_in_line_) leave_line();
        if (!slot_) return;
        slot_.reset();
        admit_next();
    }

    void handle_udp_dns_request() {
        const auto parsed = dns_message_parse(query_);
        if (!parsed) return proxy_session_refuse(session_, "No domain name found in DNS query");
        const DnsQuery& query = *parsed;
        name_ = query.name();
        const std::string& name = name_;
        log_intermediate(&session_, "UDP DNS request on domain %s", name.c_str());

        if (is_unwanted_discovery(query.questions.front())) {
            log_intermediate(&session_, "Dropping reverse lookup of name/service '%s'", name.c_str());
            return deny(query);
        }
        const acl_match match = match_service_acl(*session_.service, name, {}, Transport::any);
        if (entry_is(match.entry, AccessKind::drop)) {
            log_dropped_name(session_, name, match);
            return deny(query);
        }
        through_vpn_ = !match.remotes.empty();
        if (Slot::is_free() && waiting_.empty()) return relay();
        if (waiting_.size() < kMostWaiting && waiting_bytes_ + query_.size() <= kMostWaitingBytes) {
            return wait_for_slot();
        }
        refuse_as_busy(query);
    }

private:
    using Slot = RelaySlot<RelayKind::udp>;

    // A burst of a browser's lookups waits for the relays before it, rather than be refused; a flood does not wait
    // long, nor take more than this.
    static constexpr size_t kMostWaiting = 1000;
    static constexpr std::chrono::seconds kLongestWait{2};
    // A thousand queries of the most a resolver puts in a datagram; a datagram may carry sixteen times more.
    static constexpr size_t kMostWaitingBytes = kMostWaiting * 4096;

    // First come, first relayed. The event loop's thread alone relays.
    static inline std::list<UdpDnsRelay*> waiting_;
    static inline size_t waiting_bytes_ = 0;

    void wait_for_slot() {
        place_in_line_ = waiting_.insert(waiting_.end(), this);
        waiting_bytes_ += query_.size();
        turn_.emplace([this] { take_turn(); });
        turn_->add(kLongestWait);
    }

    // The slot given back passes to the first in line, which starts from the loop, outside the ending relay.
    static void admit_next() {
        if (waiting_.empty() || !Slot::is_free()) return;
        UdpDnsRelay& next = *waiting_.front();
        next.leave_line();
        next.slot_.emplace();
        next.turn_->activate(EV_TIMEOUT);
    }

    void take_turn() {
        if (place_in_line_) leave_line();
        slot_ ? relay() : refuse_as_busy(*dns_message_parse(query_));
    }

    void leave_line() {
        waiting_.erase(*std::exchange(place_in_line_, std::nullopt));
        waiting_bytes_ -= query_.size();
    }

    void refuse_as_busy(const DnsQuery& query) {
        log_about_peer(LOG_WARN, &session_, "Too many DNS queries under way; answering %s with a server failure",
                       name_.c_str());
        answer_with(query, kDnsServerFailure);
    }

    void relay() {
        if (!slot_) slot_.emplace();
        const auto server = through_vpn_ ? std::nullopt : direct_name_server();
        server ? relay_dns_query_direct(name_, server->text()) : relay_through_service();
    }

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
            {[this](PooledConnection connection) { send_framed_query(std::move(connection)); },
             [this] { proxy_session_fail(session_, "Failed to connect to self to relay DNS query"); }});
    }

    // The TCP side knows this connection for its own by its ends, and counts the query only here.
    void send_framed_query(PooledConnection connection) {
        stream_ = std::move(connection.stream);
        if (const auto local = local_address(stream_->socket().get()))
            own_leg_.emplace(ConnectionEnds{*local, connection.peer});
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
    // Only the name is kept while a query waits or is relayed: a datagram can hold thousands of questions, and a
    // thousand such queries may wait at once.
    std::string name_;
    bool through_vpn_ = false;
    std::optional<Slot> slot_;
    std::optional<std::list<UdpDnsRelay*>::iterator> place_in_line_;
    std::optional<Timer> turn_;
    std::optional<resolv_query> direct_;
    StreamPtr stream_;
    std::optional<OwnLeg> own_leg_;  // after the stream, so that it is forgotten before its socket closes
    Timer timer_{[this] { fail("Relayed DNS query timed out"); }};
};

void handle_udp_dns_datagram(service& service, const Socket& socket, const Datagram& datagram) {
    proxy_session& session = proxy_session_create(service);
    session.client_addr = datagram.sender;
    session.dns_relay = std::make_shared<UdpDnsRelay>(session, socket, datagram.bytes);
    session.dns_relay->handle_udp_dns_request();
}

}  // namespace drovel
