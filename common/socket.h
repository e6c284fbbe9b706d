// Owners for Winsock and its sockets, and socket addresses as IpAddress values.
#pragma once

#include <cstring>
#include <optional>

#include "common/ip_address.h"
#include "common/owner.h"
#include "common/win32.h"

namespace common {

struct SocketTraits {
    static SOCKET none() { return INVALID_SOCKET; }
    static bool holds(SOCKET socket) { return socket != INVALID_SOCKET; }
};

using Socket = BasicOwner<SOCKET, closesocket, SocketTraits>;

// Keeps Winsock 2.2 started while it lives.
class Winsock {
public:
    Winsock() {
        WSADATA data;
        error_ = WSAStartup(MAKEWORD(2, 2), &data);
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    ~Winsock() {
        if (error_ == 0) WSACleanup();
    }

    int error() const { return error_; }

private:
    int error_;
};

inline SOCKADDR_INET to_socket_address(const IpAddress& address, uint16_t port = 0) {
    SOCKADDR_INET result{};
    result.si_family = address.is_v6 ? AF_INET6 : AF_INET;
    result.Ipv4.sin_port = htons(port);  // at the same place in both families
    void* bytes = address.is_v6 ? static_cast<void*>(&result.Ipv6.sin6_addr) : &result.Ipv4.sin_addr;
    std::memcpy(bytes, address.bytes.data(), address.size());
    return result;
}

// Nothing for a family other than IPv4 and IPv6.
inline std::optional<IpAddress> to_ip_address(const sockaddr* address) {
    if (address->sa_family == AF_INET) return IpAddress::v4(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family != AF_INET6) return std::nullopt;
    return IpAddress::v6(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

}  // namespace common
