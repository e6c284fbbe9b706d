#include "proxy/net/socket.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/format.h"
#include "common/text.h"

namespace drovel {
namespace {

bool set_option(const Socket& socket, int level, int name, int value) {
    return setsockopt(socket.get(), level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

}  // namespace

void close_socket(evutil_socket_t socket) {
    const int error = socket_error();
    evutil_closesocket(socket);
    EVUTIL_SET_SOCKET_ERROR(error);
}

NativeAddress::NativeAddress(const SocketAddress& address) {
    if (address.ip.is_v6) {
        sockaddr_in6 native{.sin6_family = AF_INET6, .sin6_port = htons(address.port)};
        native.sin6_scope_id = address.scope;
        std::memcpy(&native.sin6_addr, address.ip.bytes.data(), address.ip.size());
        size = sizeof native;
        std::memcpy(&storage_, &native, sizeof native);
    } else {
        sockaddr_in native{.sin_family = AF_INET, .sin_port = htons(address.port)};
        std::memcpy(&native.sin_addr, address.ip.bytes.data(), address.ip.size());
        size = sizeof native;
        std::memcpy(&storage_, &native, sizeof native);
    }
}

std::optional<SocketAddress> from_native(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        sockaddr_in native;
        std::memcpy(&native, address, sizeof native);
        return SocketAddress{IpAddress::v4(&native.sin_addr), ntohs(native.sin_port)};
    }
    if (address->sa_family != AF_INET6) return std::nullopt;
    sockaddr_in6 native;
    std::memcpy(&native, address, sizeof native);
    return SocketAddress{IpAddress::v6(&native.sin6_addr), ntohs(native.sin6_port), native.sin6_scope_id};
}

int socket_error() {
    return EVUTIL_SOCKET_ERROR();
}

std::string socket_error_text(int error) {
    return std::string(common::trim(evutil_socket_error_to_string(error)));
}

std::string describe_socket_error(int error) {
    return common::format("%s (%d)", socket_error_text(error).c_str(), error);
}

bool is_not_yet(int error) {
    return std::ranges::count(kErrorsNotYet, error) != 0;
}

Socket open_socket(bool is_v6, int type) {
    Socket opened(static_cast<evutil_socket_t>(socket(is_v6 ? AF_INET6 : AF_INET, type, 0)));
    if (!opened || evutil_make_socket_nonblocking(opened.get()) != 0) return {};
    if (is_v6) set_option(opened, IPPROTO_IPV6, IPV6_V6ONLY, 1);
    return opened;
}

bool bind_socket(const Socket& socket, const SocketAddress& address) {
    NativeAddress native(address);
    return bind(socket.get(), native.get(), native.size) == 0;
}

Socket open_listening_socket(const SocketAddress& address) {
    Socket socket = open_socket(address.ip.is_v6, SOCK_STREAM);
    const bool listening = socket && evutil_make_listen_socket_reuseable(socket.get()) == 0 &&
                           evutil_make_socket_closeonexec(socket.get()) == 0 && bind_socket(socket, address) &&
                           listen(socket.get(), SOMAXCONN) == 0;
    return listening ? std::move(socket) : Socket();
}

bool start_connecting(const Socket& socket, const SocketAddress& address) {
    NativeAddress native(address);
    return connect(socket.get(), native.get(), native.size) == 0 || is_not_yet(socket_error());
}

int pending_error(const Socket& socket) {
    int error = 0;
    ev_socklen_t size = sizeof error;
    const bool known = getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0;
    return known ? error : socket_error();
}

std::optional<SocketAddress> local_address(evutil_socket_t socket) {
    NativeAddress native;
    if (getsockname(socket, native.get(), &native.size) != 0) return std::nullopt;
    return from_native(native.get());
}

void set_tcp_nodelay(const Socket& socket, bool on) {
    set_option(socket, IPPROTO_TCP, TCP_NODELAY, on);
}

std::optional<Datagram> receive_datagram(const Socket& socket) {
    static std::array<char, kLargestDatagram> buffer;
    NativeAddress sender;
    const auto count = recvfrom(socket.get(), buffer.data(), buffer.size(), 0, sender.get(), &sender.size);
    if (count < 0) return std::nullopt;
    return Datagram{from_native(sender.get()).value_or(SocketAddress{}), {buffer.data(), static_cast<size_t>(count)}};
}

void set_receive_buffer(const Socket& socket, int bytes) {
    set_option(socket, SOL_SOCKET, SO_RCVBUF, bytes);
}

bool send_datagram(const Socket& socket, std::string_view bytes, const SocketAddress& destination) {
    NativeAddress native(destination);
    return sendto(socket.get(), bytes.data(), static_cast<int>(bytes.size()), 0, native.get(), native.size) >= 0;
}

bool is_harmless_datagram_error(int error) {
    return std::ranges::count(kErrorsOfEarlierDatagram, error) != 0 || is_not_yet(error);
}

}  // namespace drovel
