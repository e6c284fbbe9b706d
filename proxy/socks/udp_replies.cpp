// The way back of a UDP association: from hosts and remotes to the client.
#include "proxy/socks/udp_association.h"

namespace drovel {
namespace {

constexpr size_t kLargestUdpPayload = 65507;

}  // namespace

// A datagram is read the way that the remote at its source writes them. Strangers are not listened to.
void UdpAssociation::on_vpn_datagram(const Datagram& datagram) {
    const auto used = remotes_in_use_.find(datagram.sender);
    if (used == remotes_in_use_.end()) {
        return log_about_peer(LOG_WARN, &session_, "Ignoring UDP packet from %s, which is no remote",
                              datagram.sender.text().c_str());
    }
    const compound_remote& remote = *used->second;
    remote.protocol == Protocol::socks5 ? unwrap_socks5(datagram.bytes) : unwrap_shadowsocks(remote, datagram.bytes);
}

void UdpAssociation::unwrap_socks5(std::string_view bytes) {
    ByteReader reader(bytes);
    reader.bytes(3);
    SocksAddress source;
    const SocksParse result = read_socks_address(reader, source);
    const bool is_address = source.type == AddressType::ipv4 || source.type == AddressType::ipv6;
    if (result == SocksParse::complete && is_address) {
        return send_to_client(socks_address_bytes(source.host, source.port), reader.rest());
    }
    if (!is_address) log_error(&session_, "Unsupported SOCKS5 UDP header addressing type");
    proxy_session_fail(session_, "Remote service packet does not contain a valid SOCKS5 UDP packet");
}

void UdpAssociation::unwrap_shadowsocks(const compound_remote& remote, std::string_view bytes) {
    const auto plain = ss_decrypt_datagram(remote.shadowsocks, bytes);
    if (!plain) return log_error(&session_, "Failed to decrypt encrypted UDP packet for shadowsocks");
    ByteReader reader(*plain);
    SocksAddress source;
    if (read_socks_address(reader, source) != SocksParse::complete) {
        return log_error(&session_, "Invalid shadowsocks header in UDP packet");
    }
    if (source.type == AddressType::name)
        return log_error(&session_, "Unsupported Shadowsocks UDP packet source format");
    send_to_client(socks_address_bytes(source.host, source.port), reader.rest());
}

void UdpAssociation::send_to_client(std::string_view source_address, std::string_view payload) {
    const std::string datagram = socks_datagram(source_address, payload);
    if (datagram.size() > kLargestUdpPayload) {
        return log_warn(&session_, "Dropping UDP packet of %zu bytes: too large to relay", payload.size());
    }
    if (send_datagram(client_.socket, datagram, *client_address_)) return count_received(session_, payload.size());
    const int error = socket_error();
    if (!is_harmless_datagram_error(error))
        proxy_session_fail(session_, "Can't relay UDP packet back to client: %d", error);
}

}  // namespace drovel
