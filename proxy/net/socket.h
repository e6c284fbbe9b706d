// Non-blocking sockets. After a failure, socket_error tells why.
#pragma once

#include "common/owner.h"
#include "proxy/net/address.h"
#include "proxy/platform/socket_api.h"

namespace drovel {

struct SocketTraits {
    static evutil_socket_t none() { return -1; }
    static bool holds(evutil_socket_t socket) { return socket != -1; }
};

// Leaves the last error as it was.
void close_socket(evutil_socket_t socket);

using Socket = common::BasicOwner<evutil_socket_t, close_socket, SocketTraits>;

// An address as the socket calls take it.
class NativeAddress {
public:
    NativeAddress() = default;
    explicit NativeAddress(const SocketAddress& address);

    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage_); }

    ev_socklen_t size = sizeof(sockaddr_storage);

private:
    sockaddr_storage storage_{};
};

// Nothing for a family other than IPv4 and IPv6.
std::optional<SocketAddress> from_native(const sockaddr* address);

int socket_error();
std::string socket_error_text(int error = socket_error());

// "text (number)"
std::string describe_socket_error(int error = socket_error());

// The call could not finish yet and is to be tried again when the socket is ready.
bool is_not_yet(int error);

// `type` is SOCK_STREAM or SOCK_DGRAM.
Socket open_socket(bool is_v6, int type);
bool bind_socket(const Socket& socket, const SocketAddress& address);
Socket open_listening_socket(const SocketAddress& address);

// True when the connection is made or under way.
bool start_connecting(const Socket& socket, const SocketAddress& address);

// The outcome of a connection that was under way.
int pending_error(const Socket& socket);

std::optional<SocketAddress> local_address(evutil_socket_t socket);
void set_tcp_nodelay(const Socket& socket, bool on = true);

// Room for what arrives while the loop is busy. The system may give less, and failing is harmless.
void set_receive_buffer(const Socket& socket, int bytes);

struct Datagram {
    SocketAddress sender;
    std::string_view bytes;  // in a buffer that the next datagram overwrites
};

inline constexpr size_t kLargestDatagram = 65536;

std::optional<Datagram> receive_datagram(const Socket& socket);
bool send_datagram(const Socket& socket, std::string_view bytes, const SocketAddress& destination);

// Nothing was there after all, or Windows reports that an earlier datagram did not arrive.
bool is_harmless_datagram_error(int error);

}  // namespace drovel
