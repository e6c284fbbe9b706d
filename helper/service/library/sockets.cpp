#include "helper/service/library/sockets.h"

#include "common/format.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kCancelPollInterval = 50ms;
constexpr auto kSilenceLimit = 1s;

timeval to_timeval(std::chrono::milliseconds duration) {
    return {static_cast<long>(duration / 1s), static_cast<long>(std::chrono::microseconds(duration % 1s).count())};
}

fd_set set_of(SOCKET socket) {
    return {1, {socket}};
}

}  // namespace

void start_winsock() {
    [[maybe_unused]] static const auto* const winsock = new common::Winsock;
}

address_list resolve_host(std::string_view host, uint16_t port, int family) {
    start_winsock();
    const ADDRINFOW hints{.ai_family = family, .ai_socktype = SOCK_STREAM, .ai_protocol = IPPROTO_TCP};
    const std::optional<std::wstring> name = utf8_to_wide(host);
    address_list addresses;
    // An empty name would stand for this computer.
    if (name && !name->empty()) GetAddrInfoW(name->c_str(), std::to_wstring(port).c_str(), &hints, addresses.put());
    return addresses;
}

bool set_blocking(SOCKET socket, bool blocking) {
    u_long non_blocking = !blocking;
    return ioctlsocket(socket, FIONBIO, &non_blocking) == 0;
}

bool connect_within(SOCKET socket, const SOCKADDR_INET& address, std::chrono::milliseconds limit,
                    const config_contents* config) {
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;

    for (const stopwatch watch; !(config && config->flags.has(config_flag::cancel_requested));) {
        fd_set connected = set_of(socket);
        fd_set failed = set_of(socket);
        timeval slice = to_timeval(kCancelPollInterval);
        const int ready = select(0, nullptr, &connected, &failed, &slice);
        if (ready != 0) return ready > 0 && !FD_ISSET(socket, &failed);
        if (watch.remaining(limit) == 0) break;
    }
    return false;
}

SOCKADDR_INET socket_address_of(const ADDRINFOW& result) {
    SOCKADDR_INET address{};
    std::memcpy(&address, result.ai_addr, std::min(sizeof address, result.ai_addrlen));
    return address;
}

common::Socket tcp_connect_timeout(const config_contents* config, const std::string& host, uint16_t port,
                                   std::chrono::milliseconds limit) {
    const address_list addresses = resolve_host(host, port);
    if (!addresses) lumrel_log(kOrdinary, "failed to obtain address for %s", host.c_str());
    for (const ADDRINFOW* result = addresses.get(); result; result = result->ai_next) {
        common::Socket connection(socket(result->ai_family, SOCK_STREAM, IPPROTO_TCP));
        if (!connection || !set_blocking(connection.get(), false)) continue;
        if (!connect_within(connection.get(), socket_address_of(*result), limit, config)) continue;
        return set_blocking(connection.get(), true) ? std::move(connection) : common::Socket();
    }
    return {};
}

bool send_all(SOCKET socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = send(socket, bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent <= 0) return false;
        bytes.remove_prefix(sent);
    }
    return true;
}

bool wait_readable(SOCKET socket, std::chrono::milliseconds limit) {
    fd_set readable = set_of(socket);
    timeval timeout = to_timeval(limit);
    return select(0, &readable, nullptr, nullptr, &timeout) > 0;
}

std::optional<std::string> recv_with_timeout(SOCKET socket, size_t size) {
    std::string bytes(size, '\0');
    size_t filled = 0;
    while (filled < size && wait_readable(socket, kSilenceLimit)) {
        const int received = recv(socket, bytes.data() + filled, static_cast<int>(size - filled), 0);
        if (received <= 0) break;
        filled += received;
    }
    if (filled == 0) return std::nullopt;
    return bytes.substr(0, filled);
}

std::string address_to_text(const sockaddr* address) {
    const std::optional<common::IpAddress> known = address ? common::to_ip_address(address) : std::nullopt;
    return known ? known->text() : "?";
}

bool bind_to_interface(SOCKET socket, int family, DWORD interface_index) {
    const bool ipv4 = family == AF_INET;
    const DWORD value = ipv4 ? htonl(interface_index) : interface_index;
    return setsockopt(socket, ipv4 ? int{IPPROTO_IP} : int{IPPROTO_IPV6}, ipv4 ? IP_UNICAST_IF : IPV6_UNICAST_IF,
                      reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

std::optional<std::string> check_interface_binding(DWORD interface_index, int family) {
    if (family != AF_INET && family != AF_INET6) return common::format("unsupported address family %d", family);
    start_winsock();
    const char* const option = family == AF_INET ? "IP_UNICAST_IF" : "IPV6_UNICAST_IF";
    for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
        const char* const protocol = type == SOCK_STREAM ? "TCP" : "UDP";
        const common::Socket probe(socket(family, type, 0));
        if (!probe) return common::format("socket(%s): %d", protocol, WSAGetLastError());
        if (!bind_to_interface(probe.get(), family, interface_index)) {
            return common::format("%s on %s: %d", option, protocol, WSAGetLastError());
        }
    }
    return std::nullopt;
}

}  // namespace lumrel
