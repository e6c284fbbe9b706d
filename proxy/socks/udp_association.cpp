#include "proxy/socks/udp_association.h"

#include <event2/event.h>

#include <utility>

#include "proxy/dns/resolv.h"
#include "proxy/session/routing.h"
#include "proxy/socks/service.h"

namespace drovel {
namespace {

// On the address by which the client reached us.
Socket open_client_socket(proxy_session& session) {
    auto address = local_address(session.client->socket().get());
    Socket socket;
    if (address) {
        *address = {without_ipv4_mapping(address->ip), 0, address->scope};
        socket = open_socket(address->ip.is_v6, SOCK_DGRAM);
        if (socket && bind_socket(socket, *address)) return socket;
    }
    const std::string reason = socket_error_text();
    log_error(&session, "%s", address ? "new udp socket bind failed" : "Failed to get socket name of client");
    log_error(&session, "Can't set up local UDP association: %s", reason.c_str());
    return {};
}

}  // namespace

void udp_association_local(proxy_session& session) {
    log_verbose(&session, "Initializing local UDP association");
    Socket socket = open_client_socket(session);
    if (!socket) return proxy_session_stop(session);
    session.udp = std::make_shared<UdpAssociation>(session, std::move(socket));
    // Nothing more is expected on the connection, but its end must be seen.
    session.client->handlers.read = [&session] { session.client->input().clear(); };
    session.client->input().clear();
    session.client->set_watermark(kHandshakeWatermark);
    socks_send_success(session, &session.udp->client_socket());
}

UdpAssociation::UdpAssociation(proxy_session& session, Socket client_socket) : session_(session) {
    client_.socket = std::move(client_socket);
    watch(client_, [this](const Datagram& datagram) { on_client_datagram(datagram); });
}

void UdpAssociation::use_upstream_relay(SocksAddress relay) {
    const auto literal = IpAddress::parse(relay.host);
    if (literal && literal->is_unspecified()) relay.host = session_.server_addr.ip.text();
    upstream_relay_ = std::move(relay);
    send_through(*session_.route);
}

void UdpAssociation::watch(Port& port, std::function<void(const Datagram&)> handle) {
    const auto udp_read = [this, &port, handle](short) {
        if (const auto datagram = receive_datagram(port.socket)) return handle(*datagram);
        const int error = socket_error();
        if (!is_harmless_datagram_error(error)) proxy_session_fail(session_, "Could not receive UDP packet: %d", error);
    };
    port.readable.emplace(port.socket.get(), EV_READ | EV_PERSIST, udp_read).add();
}

void UdpAssociation::on_client_datagram(const Datagram& datagram) {
    if (!check_source(datagram.sender)) return;
    const SocksDatagram parsed = parse_socks_datagram(datagram.bytes);
    if (!parsed.error.empty()) return log_about_peer(LOG_ERROR, &session_, "%s", parsed.error.c_str());
    if (!set_destination(session_, parsed.address.host, parsed.address.port)) return;

    payload_ = parsed.payload;
    client_.readable->remove();
    resolv_lookup(session_, session_.dest_host, session_.dest_port, LookupScope::as_configured,
                  [this](int, const AddressList& addresses) { route_datagram(addresses); });
}

// After false the session has ended. Its line is written whole, however many lines peers cause: the client's own
// association ends here, and the datagram that ends it may well be a stranger's.
bool UdpAssociation::check_source(const SocketAddress& sender) {
    if (!client_address_ && sender.ip == without_ipv4_mapping(session_.client_addr.ip)) client_address_ = sender;
    if (sender == client_address_) return true;
    proxy_session_fail(session_, "Unexpected client source address for %sUDP packets",
                       client_address_ ? "subsequent " : "");
    return false;
}

void UdpAssociation::route_datagram(const AddressList& addresses) {
    const acl_match& match = session_.match =
        match_service_acl(*session_.service, session_.dest_host, addresses, Transport::udp);
    if (entry_is(match.entry, AccessKind::drop)) {
        log_dropped_name(session_, session_.dest_host, match);
    } else if (!match.remotes.empty()) {
        return send_through(match.remotes[0]);
    } else if (!addresses.empty()) {
        return send_to_host(session_.dest_host, session_.dest_port, nullptr);
    } else {
        log_error(&session_, "Can't find hostname to relay datagram to");
    }
    await_next_datagram();
}

void UdpAssociation::send_through(compound_remote& remote) {
    if (remote.protocol == Protocol::shadowsocks)
        return send_to_host(remote.endpoint.text, remote.endpoint.port, &remote);
    // The GUI reads this line whatever the budget of lines, so it is written once for the association, not for each
    // datagram that a program sends.
    if (remote.speaks_http()) {
        if (!std::exchange(told_http_carries_no_udp_, true)) {
            const std::string_view rule = entry_rule_text(session_.match.entry);
            log_error(&session_, "Cannot send UDP traffic to %s:%d (%s) via HTTP(S) (affected by ACL: '%.*s'",
                      session_.dest_host.c_str(), session_.dest_port, session_.dest_host.c_str(), SPAN(rule));
        }
        return await_next_datagram();
    }
    if (!upstream_relay_) {
        log_verbose(&session_, "Initializing remote UDP association");
        return connect_through_remote(session_);
    }
    if (upstream_relay_->port == 0)
        return proxy_session_fail(session_, "Cannot send UDP traffic on SOCKS5 without bound address");
    send_to_host(upstream_relay_->host, upstream_relay_->port, session_.route);
}

void UdpAssociation::send_to_host(const std::string& host, uint16_t port, compound_remote* remote) {
    log_verbose(&session_, "Sending datagram to endpoint %s:%u", host.c_str(), port);
    const auto send_to_first_usable = [this, host, remote](int status, const AddressList& addresses) {
        if (!resolv_lookup_result(session_, host, status))
            log_error(&session_, "The requested hostname could not be found");
        for (const SocketAddress& address : addresses) {
            if (!remote || remote->options.may_use(address.ip)) {
                udp_relay_send(address, remote);
                break;
            }
            log_intermediate(&session_, "Skipping lookup result %s", address.ip.text().c_str());
        }
        await_next_datagram();
    };
    resolv_lookup(session_, host, port, LookupScope::unrestricted, send_to_first_usable);
}

void UdpAssociation::udp_relay_send(const SocketAddress& destination, compound_remote* remote) {
    const Socket* socket = relay_socket(destination.ip, remote != nullptr);
    const auto bytes = wrap_payload(remote);
    if (!socket || !bytes) return;
    if (remote) remotes_in_use_[destination] = remote;
    if (send_datagram(*socket, *bytes, destination)) return count_sent(session_, payload_.size());
    const std::string reason = describe_socket_error();
    log_error(&session_, "Can't relay UDP packet to %s (%s): %s", remote ? "through VPN" : "host directly",
              destination.text().c_str(), reason.c_str());
}

std::optional<std::string> UdpAssociation::wrap_payload(const compound_remote* remote) const {
    if (!remote) return payload_;
    const std::string address = socks_address_bytes(session_.dest_host, session_.dest_port);
    if (remote->protocol == Protocol::socks5) return socks_datagram(address, payload_);
    auto sealed = ss_encrypt_datagram(remote->shadowsocks, address + payload_);
    if (!sealed) log_error(&session_, "failed to encrypt udp packet for shadowsocks");
    return sealed;
}

// Made at its first use.
const Socket* UdpAssociation::relay_socket(const IpAddress& destination, bool through_vpn) {
    Port& port = relays_[2 * through_vpn + destination.is_v6];
    if (port.socket) return &port.socket;

    Socket socket = open_socket(destination.is_v6, SOCK_DGRAM);
    if (!socket) {
        log_error(&session_, "Failed to create UDPv%d relay socket", destination.is_v6 ? 6 : 4);
        return nullptr;
    }
    // Windows fails a read from a socket that is not bound yet.
    const auto& configured = destination.is_v6 ? session_.service->outbound_bind6 : session_.service->outbound_bind4;
    const IpAddress source = configured.value_or(IpAddress{.is_v6 = destination.is_v6});
    if (!bind_socket(socket, {source})) {
        const std::string reason = describe_socket_error();
        log_error(&session_, "Failed to bind UDP relay socket to source %s: %s", source.text().c_str(), reason.c_str());
        return nullptr;
    }
    port.socket = std::move(socket);
    watch(port, [this, through_vpn](const Datagram& datagram) {
        through_vpn ? on_vpn_datagram(datagram) : send_to_client(socks_address_bytes(datagram.sender), datagram.bytes);
    });
    return &port.socket;
}

void UdpAssociation::await_next_datagram() {
    payload_ = {};
    client_.readable->add();
}

}  // namespace drovel
