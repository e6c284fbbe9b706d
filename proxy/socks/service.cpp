#include "proxy/socks/service.h"

#include "proxy/session/relay.h"
#include "proxy/session/routing.h"
#include "proxy/socks/sniffer.h"
#include "proxy/socks/udp_association.h"
#include "proxy/socks/wire.h"

namespace drovel {
namespace {

using namespace std::string_view_literals;
using Step = void (*)(proxy_session&);

constexpr std::chrono::milliseconds kSniffingTime{100};
constexpr std::string_view kSocks4Granted = "\x00\x5A\0\0\0\0\0\0"sv;
constexpr std::string_view kSocks4Rejected = "\x00\x5B\0\0\0\0\0\0"sv;
constexpr std::string_view kNoAuthentication = "\x05\x00"sv;
constexpr std::string_view kNoAcceptableMethod = "\x05\xFF"sv;
constexpr std::string_view kUnsupportedCommand = "\x05\x07\x00\x01\0\0\0\0\0\0"sv;
constexpr uint8_t kSucceeded = 0;
constexpr uint8_t kHostUnreachable = 4;

void refuse(proxy_session& session, std::string_view reply) {
    session.client->write(reply);
    proxy_session_stop_after_flush(session);
}

bool send_reply(proxy_session& session, bool success, const Socket& socket) {
    if (session.has(SOCKS_REPLY_SENT)) return true;
    session.set(SOCKS_REPLY_SENT);
    if (session.socks_state == 4) {
        session.client->write(success ? kSocks4Granted : kSocks4Rejected);
    } else if (const auto address = local_address(socket.get())) {
        session.client->write(socks5_message(success ? kSucceeded : kHostUnreachable, socks_address_bytes(*address)));
    } else {
        proxy_session_fail(session, "Failed to get socket name of socks client: %d", socket_error());
    }
    return !session.has(STOPPING);
}

void finish_sniffing(proxy_session& session, std::string_view name, Step next) {
    session.socks_timer.reset();
    disable_client_data_flow(session);
    if (!name.empty()) {
        if (!set_destination(session, name.substr(0, kLongestSocksName), session.dest_port))
            return proxy_session_stop(session);
        session.set(SOCKS_NAMES_HOST);
    }
    next(session);
}

void sniff_input(proxy_session& session, Step next) {
    const auto name = sniff_destination_host(session.client->input().view(), session.dest_port);
    if (name) finish_sniffing(session, *name, next);
}

// Unless the connection is sure to go directly, the client is told of success before it is made:
// its first bytes may name the destination, and can travel with the request to an upstream.
void probe_service_timeout(proxy_session& session) {
    const service& service = *session.service;
    if ((service.has_acl() || has_vpn_remote(service)) && !socks_send_success(session)) return;
    service.has_acl() ? sniff_destination(session, route_session) : route_session(session);
}

void log_request(const proxy_session& session, const SocksRequest& request) {
    const auto& [type, host, port] = request.destination;
    if (session.socks_state == 4) {
        return log_verbose(&session, "SOCKSv4 request for %s address %s:%d",
                           type == AddressType::name ? "DOMAIN" : "IP", host.c_str(), port);
    }
    log_verbose(&session, "SOCKSv5 %s request for %s address %s:%d",
                request.command == SocksCommand::connect ? "TCP" : "UDP",
                type == AddressType::name   ? "DOMAIN"
                : type == AddressType::ipv6 ? "IPv6"
                                            : "IPv4",
                host.c_str(), port);
}

void socks_proxy_get_request(proxy_session& session) {
    Buffer& input = session.client->input();
    ByteReader reader(input.view());
    SocksRequest request;
    const bool is_socks4 = session.socks_state == 4;
    const SocksParse result = is_socks4 ? read_socks4_request(reader, request) : read_socks5_request(reader, request);
    if (result == SocksParse::incomplete) return;
    if (result == SocksParse::unsupported) {
        log_about_peer(LOG_ERROR, &session, "Unsupported connect method '%d'", static_cast<int>(request.command));
        return refuse(session, is_socks4 ? kSocks4Rejected : kUnsupportedCommand);
    }
    if (result != SocksParse::complete) return proxy_session_refuse(session, "%s", socks_error_text(result));

    input.consume(reader.position());
    log_request(session, request);
    if (!set_destination(session, request.destination.host, request.destination.port))
        return proxy_session_stop(session);
    if (request.destination.type == AddressType::name) session.set(SOCKS_NAMES_HOST);
    disable_client_data_flow(session);
    request.command == SocksCommand::udp_associate ? udp_association_local(session) : probe_service_timeout(session);
}

void sock_proxy_init(proxy_session& session) {
    Buffer& input = session.client->input();
    ByteReader greeting(input.view());
    greeting.u8();
    const std::string_view methods = greeting.bytes(greeting.u8());
    if (greeting.overrun()) return;
    if (methods.find('\0') == std::string_view::npos) {
        log_about_peer(LOG_ERROR, &session, "Client can connect in NO AUTH mode only!");
        return refuse(session, kNoAcceptableMethod);
    }
    input.consume(greeting.position());
    session.client->write(kNoAuthentication);
    count_sent(session, kNoAuthentication.size());
    session.client->handlers.read = bound(session, socks_proxy_get_request);
    socks_proxy_get_request(session);
}

}  // namespace

void socks_first_read(proxy_session& session) {
    session.set(RAW_TUNNEL);
    session.socks_state = session.client->input().view().front();
    if (session.socks_state == 5) return sock_proxy_init(session);
    if (session.socks_state == 4) return socks_proxy_get_request(session);
    proxy_session_refuse(session, "Not a SOCK4(a)/SOCKS5 request");
}

bool socks_send_success(proxy_session& session, const Socket* socket) {
    return send_reply(session, true, socket ? *socket : session.client->socket());
}

bool socks_send_failure(proxy_session& session) {
    return send_reply(session, false, session.client->socket());
}

void sniff_destination(proxy_session& session, Step next) {
    if (session.has(SOCKS_NAMES_HOST) || !is_sniffable_port(session.dest_port)) return next(session);
    session.socks_timer = std::make_unique<Timer>([&session, next] { finish_sniffing(session, "", next); });
    session.socks_timer->add(kSniffingTime);
    session.client->handlers.read = [&session, next] { sniff_input(session, next); };
    session.client->set_watermark(kRelayWatermark);
    sniff_input(session, next);
}

}  // namespace drovel
