// Requests and datagrams: a request that is cut short waits, and an address is written as it was read.
#include "proxy/socks/wire.h"
#include "tests/fuzz/proxy/entry.h"

using namespace drovel;

void fuzz(std::string_view input) {
    for (const auto read_request : {read_socks4_request, read_socks5_request}) {
        ByteReader whole(input);
        SocksRequest request;
        if (read_request(whole, request) != SocksParse::complete) continue;
        ByteReader cut_short(input.substr(0, whole.position() - 1));
        require(read_request(cut_short, request) == SocksParse::incomplete);
    }
    const SocksDatagram datagram = parse_socks_datagram(input);
    if (!datagram.error.empty() || datagram.address.type == AddressType::name) return;
    const std::string rebuilt =
        socks_datagram(socks_address_bytes(datagram.address.host, datagram.address.port), datagram.payload);
    require(rebuilt.substr(3) == input.substr(3));
}
