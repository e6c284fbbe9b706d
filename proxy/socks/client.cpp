#include "proxy/socks/client.h"

#include "proxy/session/relay.h"
#include "proxy/session/routing.h"
#include "proxy/socks/service.h"
#include "proxy/socks/udp_association.h"
#include "proxy/socks/wire.h"

namespace drovel {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kOfferNoAuthentication = "\x05\x01\x00"sv;
constexpr std::string_view kNoAuthentication = "\x05\x00"sv;

void read_request_reply(proxy_session& session) {
    Buffer& input = session.server->input();
    ByteReader reader(input.view());
    const uint8_t version = reader.u8();
    const uint8_t code = reader.u8();
    reader.u8();
    if (reader.overrun()) return;
    if (version != 5 || code != 0) return proxy_session_fail(session, "SOCKS5 request failed");

    SocksAddress bound_address;
    const SocksParse result = read_socks_address(reader, bound_address);
    if (result == SocksParse::incomplete) return;
    if (result != SocksParse::complete) return proxy_session_fail(session, "%s", socks_error_text(result));
    input.consume(reader.position());
    session.server->handlers.read = nullptr;
    session.udp ? session.udp->use_upstream_relay(bound_address) : tunnel_opened(session);
}

// The address in a request for a relay is where the datagrams will come from, which is not known yet.
std::string request_for(const proxy_session& session) {
    if (session.udp) {
        const SocketAddress anywhere{{.is_v6 = session.server_addr.ip.is_v6}};
        return socks5_message(static_cast<uint8_t>(SocksCommand::udp_associate), socks_address_bytes(anywhere));
    }
    return socks5_message(static_cast<uint8_t>(SocksCommand::connect),
                          socks_address_bytes(session.dest_host, session.dest_port));
}

void read_method_reply(proxy_session& session) {
    Buffer& input = session.server->input();
    if (input.size() < kNoAuthentication.size()) return;
    if (input.take(kNoAuthentication.size()) != kNoAuthentication) {
        return proxy_session_fail(session, "SOCKS5 auth method not supported");
    }
    send_to_server(session, request_for(session));
    session.server->handlers.read = bound(session, read_request_reply);
    read_request_reply(session);
}

void send_method_selection(proxy_session& session) {
    send_to_server(session, kOfferNoAuthentication);
    session.server->handlers.read = bound(session, read_method_reply);
}

}  // namespace

void socks5_client_start(proxy_session& session) {
    session.server->set_watermark(kHandshakeWatermark);
    if (session.type == ServiceType::socks && !session.udp) return sniff_destination(session, send_method_selection);
    send_method_selection(session);
}

}  // namespace drovel
