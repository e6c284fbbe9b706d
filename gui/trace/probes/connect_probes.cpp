#include "gui/trace/probes/connect_probes.h"

#include <algorithm>

#include "common/text.h"
#include "gui/trace/probes/clocks.h"
#include "gui/trace/probes/probe_stats.h"
#include "gui/trace/text/endpoint.h"

namespace trace {
namespace {

using namespace std::string_literals;

constexpr double kConnectLimitMs = 3000;
constexpr double kRefusalLimitMs = 2900;
constexpr double kSocksLimitMs = 8000;
constexpr double kStopPollMs = 100;

constexpr char kSocksIpv4 = 1, kSocksName = 3, kSocksIpv6 = 4;

enum class socket_event { failed, timed_out, ready };

// A non-blocking TCP socket. Its limits count from its creation, and its waits end when the stop flag rises.
class probe_socket {
public:
    probe_socket(const socket_address& peer, const std::atomic<bool>& stop)
        : peer_(peer), stop_(stop), socket_(socket(peer.si_family, SOCK_STREAM, IPPROTO_TCP)) {}

    double elapsed_ms() const { return clock_ms() - start_ms_; }
    bool was_refused() const { return connect_error_ == WSAECONNREFUSED || connect_error_ == WSAECONNRESET; }

    bool pinned_connect(std::optional<socket_address> source = {}, uint32_t interface_index = 0) {
        u_long non_blocking = 1;
        if (!socket_ || ioctlsocket(socket_.get(), FIONBIO, &non_blocking) != 0) return false;
        if (interface_index != 0) pin_to(interface_index);
        const int length = is_ipv6(peer_) ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (source && source->si_family == peer_.si_family) {
            set_port(*source, 0);
            if (bind(socket_.get(), as_sockaddr(*source), length) != 0) return false;
        }
        if (connect(socket_.get(), as_sockaddr(peer_), length) != 0 && !would_block()) {
            connect_error_ = WSAGetLastError();
            return false;
        }
        const socket_event event = wait_socket(true, kConnectLimitMs);
        int size = sizeof connect_error_;
        getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&connect_error_), &size);
        return event == socket_event::ready && connect_error_ == 0;
    }

    socket_event wait_socket(bool for_writing, double limit_ms) {
        while (!stop_ && elapsed_ms() < limit_ms) {
            fd_set wanted{1, {socket_.get()}};
            fd_set failed = wanted;
            const auto slice_ms = static_cast<long>(std::clamp(limit_ms - elapsed_ms(), 1.0, kStopPollMs));
            timeval slice{0, slice_ms * 1000};
            const int count =
                select(0, for_writing ? nullptr : &wanted, for_writing ? &wanted : nullptr, &failed, &slice);
            if (count == 0) continue;
            return count < 0 || FD_ISSET(socket_.get(), &failed) ? socket_event::failed : socket_event::ready;
        }
        return socket_event::timed_out;
    }

    bool send_all(std::string_view bytes, double limit_ms) {
        while (!bytes.empty()) {
            if (wait_socket(true, limit_ms) != socket_event::ready) return false;
            const int sent = send(socket_.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
            if (is_broken(sent)) return false;
            bytes.remove_prefix(std::max(sent, 0));
        }
        return true;
    }

    std::optional<std::string> receive_exactly(int count, double limit_ms) {
        std::string bytes(count, '\0');
        for (int filled = 0; filled < count;) {
            if (wait_socket(false, limit_ms) != socket_event::ready) return std::nullopt;
            const int received = recv(socket_.get(), bytes.data() + filled, count - filled, 0);
            if (is_broken(received)) return std::nullopt;
            filled += std::max(received, 0);
        }
        return bytes;
    }

    bool receives_data() {
        char bytes[512];
        return recv(socket_.get(), bytes, sizeof bytes, 0) > 0;
    }

private:
    static bool would_block() { return WSAGetLastError() == WSAEWOULDBLOCK; }
    static bool is_broken(int transferred) { return transferred == 0 || (transferred < 0 && !would_block()); }

    void pin_to(uint32_t interface_index) {
        const bool ipv6 = is_ipv6(peer_);
        const DWORD index = ipv6 ? interface_index : htonl(interface_index);
        setsockopt(socket_.get(), ipv6 ? IPPROTO_IPV6 : IPPROTO_IP, ipv6 ? IPV6_UNICAST_IF : IP_UNICAST_IF,
                   reinterpret_cast<const char*>(&index), sizeof index);
    }

    common::Winsock winsock_;
    socket_address peer_;
    const std::atomic<bool>& stop_;
    common::Socket socket_;
    double start_ms_ = clock_ms();
    int connect_error_ = 0;
};

std::optional<std::string> socks_connect_request(const std::string& host, uint16_t port) {
    std::string request = "\5\1\0"s;
    if (const auto address = parse_host_address(host)) {
        request += address->is_v6 ? kSocksIpv6 : kSocksIpv4;
        request += common::as_text({address->bytes.data(), address->size()});
    } else {
        if (host.empty() || host.size() > UINT8_MAX) return std::nullopt;
        request += {kSocksName, static_cast<char>(host.size())};
        request += host;
    }
    return request.append({static_cast<char>(port >> 8), static_cast<char>(port)});
}

bool skip_bound_address(probe_socket& proxy, char address_type) {
    constexpr int kPortSize = 2;
    const auto skip = [&](int size) { return proxy.receive_exactly(size + kPortSize, kSocksLimitMs).has_value(); };
    if (address_type == kSocksIpv4) return skip(4);
    if (address_type == kSocksIpv6) return skip(16);
    if (address_type != kSocksName) return false;
    const auto length = proxy.receive_exactly(1, kSocksLimitMs);
    return length && skip(static_cast<uint8_t>(length->front()));
}

bool open_socks_tunnel(probe_socket& proxy, const std::string& request) {
    const std::string greeting = "\5\1\0"s;
    const std::string agreed = "\5\0"s;
    if (!proxy.send_all(greeting, kSocksLimitMs) || proxy.receive_exactly(2, kSocksLimitMs) != agreed) return false;
    if (!proxy.send_all(request, kSocksLimitMs)) return false;
    const auto reply = proxy.receive_exactly(4, kSocksLimitMs);
    return reply && reply->starts_with(agreed) && skip_bound_address(proxy, reply->back());
}

}  // namespace

std::string tcp_connect_probe(socket_address address, uint16_t port, const std::optional<socket_address>& source,
                              uint32_t interface_index, const std::atomic<bool>& stop) {
    set_port(address, port);
    probe_socket server(address, stop);
    if (server.pinned_connect(source, interface_index)) return round_ms_text(server.elapsed_ms());
    return server.was_refused() && !stop && server.elapsed_ms() < kRefusalLimitMs ? kRefused : kNoAnswer;
}

std::string socks_connect_probe(const std::string& proxy_host, uint16_t proxy_port, const std::string& target_host,
                                uint16_t target_port, const std::atomic<bool>& stop) {
    auto address = parse_address(proxy_host);
    const auto request = socks_connect_request(target_host, target_port);
    if (!address || !request) return kNoAnswer;
    set_port(*address, proxy_port);

    probe_socket proxy(*address, stop);
    if (!proxy.pinned_connect() || !open_socks_tunnel(proxy, *request)) return kNoAnswer;
    const socket_event event = proxy.wait_socket(false, kSocksLimitMs);
    if (stop) return kNoAnswer;
    if (event == socket_event::timed_out) return "open";
    const std::string time = round_ms_text(proxy.elapsed_ms());
    return (proxy.receives_data() ? "data:" : "closed:") + time;
}

}  // namespace trace
