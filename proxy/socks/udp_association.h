// Relays the datagrams of a SOCKS5 client, each by its own routing decision, and brings the replies back.
#pragma once

#include <array>
#include <map>

#include "proxy/session/session.h"
#include "proxy/socks/wire.h"

namespace drovel {

// Answers the client's UDP ASSOCIATE request. The association lasts as long as the client's connection.
void udp_association_local(proxy_session& session);

// It handles one datagram of the client at a time; the next wait in the socket. Ending the session destroys it.
class UdpAssociation {
public:
    UdpAssociation(proxy_session& session, Socket client_socket);

    const Socket& client_socket() const { return client_.socket; }

    // A SOCKS5 upstream has said where it takes datagrams.
    void use_upstream_relay(SocksAddress relay);

private:
    struct Port {
        Socket socket;
        std::optional<Event> readable;
    };

    void watch(Port& port, std::function<void(const Datagram&)> handle);

    // From the client: udp_association.cpp
    void on_client_datagram(const Datagram& datagram);
    bool check_source(const SocketAddress& sender);
    void route_datagram(const AddressList& addresses);
    void send_through(compound_remote& remote);
    void send_to_host(const std::string& host, uint16_t port, compound_remote* remote);
    void udp_relay_send(const SocketAddress& destination, compound_remote* remote);
    std::optional<std::string> wrap_payload(const compound_remote* remote) const;
    const Socket* relay_socket(const IpAddress& destination, bool through_vpn);
    void await_next_datagram();

    // Back to it: udp_replies.cpp
    void on_vpn_datagram(const Datagram& datagram);
    void unwrap_socks5(std::string_view bytes);
    void unwrap_shadowsocks(const compound_remote& remote, std::string_view bytes);
    void send_to_client(std::string_view source_address, std::string_view payload);

    proxy_session& session_;
    Port client_;
    std::optional<SocketAddress> client_address_;  // of its first datagram
    std::string payload_;                          // of the datagram being routed
    std::array<Port, 4> relays_;                   // IPv4 and IPv6, direct and through the VPN
    std::optional<SocksAddress> upstream_relay_;
    std::map<SocketAddress, const compound_remote*> remotes_in_use_;
    bool told_http_carries_no_udp_ = false;
};

}  // namespace drovel
