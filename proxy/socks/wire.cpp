#include "proxy/socks/wire.h"

#include "common/format.h"
#include "common/text.h"

namespace drovel {
namespace {

constexpr size_t kLongestSocks4Name = 259;
constexpr std::string_view kDatagramHead{"\0\0\0", 3};  // two reserved bytes and the fragment number

// SOCKS4a: the address 0.0.0.x says that a name follows.
bool announces_name(const IpAddress& address) {
    return address.masked(24).is_unspecified() && !address.is_unspecified();
}

std::string datagram_error(ByteReader& reader, SocksAddress& address) {
    const uint16_t reserved = reader.u16();
    reader.u8();
    if (reader.overrun()) return "udp packet contains no SOCKSv5 header";
    if (reserved != 0) return "udp packet parse error: rsv field no 0";
    const SocksParse result = read_socks_address(reader, address);
    if (result == SocksParse::unknown_address_type) {
        return common::format("udp packet parse error: unknown atyp value '%d'", static_cast<int>(address.type));
    }
    if (result != SocksParse::complete) return "udp packet parse error: invalid length";
    if (address.port == 0) return "udp packet parse error: destination port 0";
    return reader.rest().empty() ? "udp packet parse error: data size invalid" : "";
}

}  // namespace

const char* socks_error_text(SocksParse result) {
    if (result == SocksParse::empty_name) return "SOCKS invalid domain length";
    return result == SocksParse::name_too_long ? "Too large domain name in SOCKS4a request"
                                               : "Invalid SOCKS5 addressing type";
}

SocksParse read_socks_address(ByteReader& reader, SocksAddress& address) {
    address.type = static_cast<AddressType>(reader.u8());
    const size_t size = address.type == AddressType::ipv4   ? 4
                        : address.type == AddressType::ipv6 ? 16
                        : address.type == AddressType::name ? reader.u8()
                                                            : 0;
    if (reader.overrun()) return SocksParse::incomplete;
    if (size == 0) return address.type == AddressType::name ? SocksParse::empty_name : SocksParse::unknown_address_type;

    const std::string_view host = reader.bytes(size);
    address.port = reader.u16();
    if (reader.overrun()) return SocksParse::incomplete;
    if (address.type == AddressType::name) {
        address.host = host;
    } else {
        address.host =
            (address.type == AddressType::ipv6 ? IpAddress::v6(host.data()) : IpAddress::v4(host.data())).text();
    }
    return SocksParse::complete;
}

std::string socks_address_bytes(std::string_view host, uint16_t port) {
    if (const auto literal = IpAddress::parse(host)) return socks_address_bytes({*literal, port});
    return std::string{static_cast<char>(AddressType::name), static_cast<char>(host.size())}.append(host) +
           big_endian16(port);
}

std::string socks_address_bytes(const SocketAddress& address) {
    const std::string type(1, static_cast<char>(address.ip.is_v6 ? AddressType::ipv6 : AddressType::ipv4));
    return type + std::string(common::as_text({address.ip.bytes.data(), address.ip.size()})) +
           big_endian16(address.port);
}

SocksParse read_socks4_request(ByteReader& reader, SocksRequest& request) {
    const uint8_t version = reader.u8();
    request.command = static_cast<SocksCommand>(reader.u8());
    request.destination.port = reader.u16();
    const std::string_view address_bytes = reader.bytes(4);
    if (reader.overrun() || reader.rest().empty()) return SocksParse::incomplete;
    if (version != 4 || request.command != SocksCommand::connect) return SocksParse::unsupported;

    reader.zero_terminated();  // the user id
    const IpAddress address = IpAddress::v4(address_bytes.data());
    request.destination.type = announces_name(address) ? AddressType::name : AddressType::ipv4;
    request.destination.host = announces_name(address) ? std::string(reader.zero_terminated()) : address.text();
    if (request.destination.host.size() > kLongestSocks4Name) return SocksParse::name_too_long;
    return reader.overrun() ? SocksParse::incomplete : SocksParse::complete;
}

SocksParse read_socks5_request(ByteReader& reader, SocksRequest& request) {
    const uint8_t version = reader.u8();
    request.command = static_cast<SocksCommand>(reader.u8());
    reader.u8();
    if (reader.overrun() || reader.rest().empty()) return SocksParse::incomplete;
    if (version != 5 || (request.command != SocksCommand::connect && request.command != SocksCommand::udp_associate)) {
        return SocksParse::unsupported;
    }
    return read_socks_address(reader, request.destination);
}

std::string socks5_message(uint8_t command_or_code, std::string_view address_bytes) {
    return std::string{5, static_cast<char>(command_or_code), 0}.append(address_bytes);
}

SocksDatagram parse_socks_datagram(std::string_view bytes) {
    ByteReader reader(bytes);
    SocksDatagram datagram;
    datagram.error = datagram_error(reader, datagram.address);
    datagram.payload = reader.rest();
    return datagram;
}

std::string socks_datagram(std::string_view address_bytes, std::string_view payload) {
    return std::string(kDatagramHead).append(address_bytes).append(payload);
}

}  // namespace drovel
