// The messages of SOCKS4, SOCKS4a and SOCKS5. Shadowsocks writes its addresses the SOCKS5 way too.
#pragma once

#include "proxy/base/parsing.h"
#include "proxy/net/address.h"

namespace drovel {

inline constexpr size_t kLongestSocksName = 255;

enum class SocksCommand : uint8_t { connect = 1, udp_associate = 3 };
enum class AddressType : uint8_t { ipv4 = 1, name = 3, ipv6 = 4 };

enum class SocksParse { complete, incomplete, unsupported, unknown_address_type, empty_name, name_too_long };

// The error line for the last three.
const char* socks_error_text(SocksParse result);

struct SocksAddress {
    AddressType type = AddressType::ipv4;
    std::string host;
    uint16_t port = 0;
};

SocksParse read_socks_address(ByteReader& reader, SocksAddress& address);

// A name must not be longer than kLongestSocksName.
std::string socks_address_bytes(std::string_view host, uint16_t port);
std::string socks_address_bytes(const SocketAddress& address);

struct SocksRequest {
    SocksCommand command{};
    SocksAddress destination;
};

SocksParse read_socks4_request(ByteReader& reader, SocksRequest& request);
SocksParse read_socks5_request(ByteReader& reader, SocksRequest& request);

// A SOCKS5 request, or a reply with its code in the command's place.
std::string socks5_message(uint8_t command_or_code, std::string_view address_bytes);

struct SocksDatagram {
    SocksAddress address;
    std::string_view payload;
    std::string error;  // empty for a good one
};

SocksDatagram parse_socks_datagram(std::string_view bytes);
std::string socks_datagram(std::string_view address_bytes, std::string_view payload);

}  // namespace drovel
