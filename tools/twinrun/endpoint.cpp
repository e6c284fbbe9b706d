#include "tools/twinrun/endpoint.h"

#include "common/socket.h"

namespace twinrun {

bool try_connect_endpoint(const Endpoint& endpoint) {
    SOCKADDR_INET address = common::to_socket_address(endpoint.address, endpoint.port);
    address.Ipv6.sin6_scope_id = endpoint.zone;
    const common::Socket attempt(socket(address.si_family, SOCK_STREAM, IPPROTO_TCP));
    u_long non_blocking = 1;
    if (!attempt || ioctlsocket(attempt.get(), FIONBIO, &non_blocking) != 0) return false;
    if (connect(attempt.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;

    fd_set connected{1, {attempt.get()}};
    fd_set refused = connected;
    timeval limit{.tv_sec = 1};
    return select(0, nullptr, &connected, &refused, &limit) > 0 && FD_ISSET(attempt.get(), &connected);
}

}  // namespace twinrun
