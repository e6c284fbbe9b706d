#include "helper/service/library/host_ping.h"

#include "helper/service/library/host_route.h"

#include <icmpapi.h>

#include <map>

#include "common/handle.h"
#include "helper/service/library/log.h"
#include "helper/service/library/physical_interface.h"
#include "helper/service/library/sockets.h"

namespace lumrel {
namespace {

using round_trip = std::chrono::duration<float, std::milli>;
using icmp_handle = common::BasicOwner<HANDLE, IcmpCloseHandle, common::HandleTraits>;

constexpr std::chrono::seconds kConnectLimit{2};
constexpr DWORD kEchoLimitMs = 1000;

struct ping_target {
    SOCKADDR_INET address;
    DWORD physical_interface;  // 0 when the family has none
};

// A log line that is written when its condition begins, not for every probe.
class notice {
public:
    constexpr explicit notice(const char* text) : text_(text) {}

    void update(bool applies) {
        if (applies && !logged_) lumrel_log_line(kOrdinary, text_);
        logged_ = applies;
    }

private:
    const char* text_;
    bool logged_ = false;
};

notice legacy_path("do_ping_host: no physical default-route interface; using legacy gateway path");
notice non_owner("do_ping_host: host route skipped for a non-owner session; probing unpinned");

// Prefers an address whose family can leave past the tunnel.
std::optional<ping_target> resolve_target(const ipc::PingRequest& request) {
    const address_list results = resolve_host(request.host.view(), request.port);
    if (!results) return std::nullopt;
    std::map<int, DWORD> interfaces;
    for (const ADDRINFOW* result = results.get(); result; result = result->ai_next) {
        const int family = result->ai_family;
        if (family != AF_INET && family != AF_INET6) continue;
        if (!interfaces.contains(family)) interfaces[family] = physical_default_interface(family);
        if (interfaces[family] != 0) return ping_target{socket_address_of(*result), interfaces[family]};
    }
    return ping_target{socket_address_of(*results.get()), 0};
}

std::optional<round_trip> tcp_probe(const ping_target& target) {
    const common::Socket probe(socket(target.address.si_family, SOCK_STREAM, IPPROTO_TCP));
    if (!probe) return std::nullopt;
    if (!set_blocking(probe.get(), false)) {
        lumrel_log(kOrdinary, "do_ping_host: FIONBIO failed: %d", WSAGetLastError());
        return std::nullopt;
    }
    const DWORD index = target.physical_interface;
    if (index != 0 && !bind_to_interface(probe.get(), target.address.si_family, index)) {
        lumrel_log(kOrdinary, "do_ping_host: IP_UNICAST_IF(%lu) failed: %d", index, WSAGetLastError());
        return std::nullopt;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!connect_within(probe.get(), target.address, kConnectLimit)) return std::nullopt;
    return std::chrono::steady_clock::now() - start;
}

// Windows' ICMPV6_ECHO_REPLY, which MinGW's headers lack.
struct icmp6_echo_reply {
    uint8_t Address[26];
    ULONG Status;
    UINT RoundTripTime;
};
static_assert(offsetof(icmp6_echo_reply, Status) == 28 && sizeof(icmp6_echo_reply) == 36);

template <typename Reply>
struct echo_exchange {
    char data[32] = "Some data for ping packet";
    Reply reply{};
    char room_behind_reply[128];  // for the echoed data, an ICMP error and Windows' own status block

    DWORD reply_size() const { return sizeof reply + sizeof room_behind_reply; }

    std::optional<round_trip> result(DWORD replies) const {
        if (replies == 0 || reply.Status != IP_SUCCESS) return std::nullopt;
        return std::chrono::milliseconds(reply.RoundTripTime);
    }
};

std::optional<round_trip> icmp4_echo(const sockaddr_in& address) {
    const icmp_handle icmp(IcmpCreateFile());
    if (!icmp) return std::nullopt;
    echo_exchange<ICMP_ECHO_REPLY> echo;
    return echo.result(IcmpSendEcho(icmp.get(), address.sin_addr.s_addr, echo.data, sizeof echo.data, nullptr,
                                    &echo.reply, echo.reply_size(), kEchoLimitMs));
}

std::optional<round_trip> icmp6_echo(sockaddr_in6 address) {
    const icmp_handle icmp(Icmp6CreateFile());
    if (!icmp) return std::nullopt;
    sockaddr_in6 any_source{.sin6_family = AF_INET6};
    echo_exchange<icmp6_echo_reply> echo;
    return echo.result(Icmp6SendEcho2(icmp.get(), nullptr, nullptr, nullptr, &any_source, &address, echo.data,
                                      sizeof echo.data, nullptr, &echo.reply, echo.reply_size(), kEchoLimitMs));
}

std::optional<round_trip> icmp_echo(const SOCKADDR_INET& address) {
    if (address.si_family == AF_INET) return icmp4_echo(address.Ipv4);
    return address.si_family == AF_INET6 ? icmp6_echo(address.Ipv6) : std::nullopt;
}

std::optional<round_trip> do_ping_host(const ipc::PingRequest& request, bool caller_owns_library) {
    const std::optional<ping_target> target = resolve_target(request);
    if (!target) return std::nullopt;

    const bool over_tcp = request.port != 0;
    const bool pinned = over_tcp && target->physical_interface != 0;
    if (over_tcp) legacy_path.update(!pinned);

    std::optional<temporary_host_route> route;
    if (!pinned && !request.gateway.view().empty()) {
        non_owner.update(!caller_owns_library);
        if (caller_owns_library) route.emplace(target->address, request.gateway.view());
    }
    return over_tcp ? tcp_probe(*target) : icmp_echo(target->address);
}

}  // namespace

std::optional<ipc::PingReply> ping_host(const ipc::PingRequest& request, bool caller_owns_library) {
    const std::optional<round_trip> time = do_ping_host(request, caller_owns_library);
    if (!time) return std::nullopt;
    return ipc::PingReply{.milliseconds = time->count(), .loss_percent = 0};
}

}  // namespace lumrel
