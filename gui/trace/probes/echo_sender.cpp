#include "gui/trace/probes/echo_sender.h"

#include <iphlpapi.h>

#include <icmpapi.h>

#include <array>

#include "gui/trace/probes/clocks.h"

// MinGW's headers lack this declaration.
extern "C" DWORD WINAPI IcmpSendEcho2Ex(HANDLE handle, HANDLE event, FARPROC completion, void* context, IPAddr source,
                                        IPAddr target, void* data, WORD data_size, IP_OPTION_INFORMATION* options,
                                        void* reply, DWORD reply_size, DWORD timeout);

namespace trace {
namespace {

constexpr DWORD kReplySize = 1024;

// ICMPV6_ECHO_REPLY, whose address MinGW declares without the packing that Windows gives it.
struct ipv6_echo_reply {
    uint8_t port_and_flow[6];
    uint8_t address[16];
    uint8_t scope[4];
    ULONG status;
    unsigned round_trip_time;
};
static_assert(offsetof(ipv6_echo_reply, status) == 28 && sizeof(ipv6_echo_reply) == 36);

echo_reply::kind outcome_of(ULONG status) {
    constexpr ULONG kDestinationUnreachable = 11040, kTimeExceeded = 11041;
    switch (status) {
        case IP_SUCCESS: return echo_reply::kind::reached;
        case IP_DEST_NET_UNREACHABLE:
        case IP_DEST_HOST_UNREACHABLE:
        case IP_DEST_PROT_UNREACHABLE:
        case IP_DEST_PORT_UNREACHABLE:
        case IP_TTL_EXPIRED_TRANSIT:
        case IP_TTL_EXPIRED_REASSEM:
        case kDestinationUnreachable:
        case kTimeExceeded: return echo_reply::kind::router;
        default: return echo_reply::kind::none;
    }
}

echo_reply parse_ipv4_reply(void* buffer) {
    const auto* reply = static_cast<const ICMP_ECHO_REPLY*>(buffer);
    if (IcmpParseReplies(buffer, kReplySize) == 0) return {};
    return {outcome_of(reply->Status), common::IpAddress::v4(&reply->Address), reply->Options.Ttl};
}

echo_reply parse_ipv6_reply(void* buffer) {
    static auto* const parse = [] {
        decltype(Icmp6ParseReplies)* function = nullptr;
        common::load_function(GetModuleHandleW(L"iphlpapi.dll"), "Icmp6ParseReplies", function);
        return function;
    }();
    const auto* reply = static_cast<const ipv6_echo_reply*>(buffer);
    if (!parse || parse(buffer, kReplySize) == 0) return {};
    return {outcome_of(reply->status), common::IpAddress::v6(reply->address)};
}

}  // namespace

void close_icmp_handle(HANDLE handle) {
    IcmpCloseHandle(handle);
}

icmp_handle open_icmp_handle(bool ipv6) {
    return icmp_handle(ipv6 ? Icmp6CreateFile() : IcmpCreateFile());
}

struct echo_sender::pending_request {
    echo_sender* sender = nullptr;
    std::list<pending_request>::iterator position;
    completion done;
    bool ipv6 = false;
    double sent_ms = 0;
    alignas(ICMP_ECHO_REPLY) std::array<std::byte, kReplySize> reply{};
};

echo_sender::echo_sender() = default;
echo_sender::~echo_sender() = default;

bool echo_sender::send(const icmp_handle& handle, const echo_request& echo, completion done) {
    const auto request = pending_.emplace(pending_.end());
    *request = {this, request, std::move(done), is_ipv6(echo.target), clock_ms()};

    char data[32] = "abcdefghijklmnopqrstuvwabcdefgh";
    IP_OPTION_INFORMATION options{.Ttl = static_cast<UCHAR>(echo.ttl)};
    socket_address target = echo.target;
    socket_address source = echo.source.value_or(common::to_socket_address({.is_v6 = request->ipv6}));
    set_port(source, 0);
    const auto routine = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&on_completed));
    const auto timeout = static_cast<DWORD>(echo.timeout.count());

    const DWORD accepted = request->ipv6
                               ? Icmp6SendEcho2(handle.get(), nullptr, routine, &*request, &source.Ipv6, &target.Ipv6,
                                                data, sizeof data, &options, request->reply.data(), kReplySize, timeout)
                               : IcmpSendEcho2Ex(handle.get(), nullptr, routine, &*request, source.Ipv4.sin_addr.s_addr,
                                                 target.Ipv4.sin_addr.s_addr, data, sizeof data, &options,
                                                 request->reply.data(), kReplySize, timeout);
    if (accepted != 0 || GetLastError() == ERROR_IO_PENDING) return true;
    pending_.erase(request);
    return false;
}

void echo_sender::drain(std::chrono::milliseconds limit) {
    constexpr DWORD kStepMs = 20;
    for (pending_request& request : pending_) request.done = nullptr;
    const double deadline = clock_ms() + static_cast<double>(limit.count());
    while (!pending_.empty() && clock_ms() < deadline) SleepEx(kStepMs, TRUE);
}

void NTAPI echo_sender::on_completed(void* context, void*, ULONG) {
    auto& request = *static_cast<pending_request*>(context);
    if (request.done) {
        echo_reply reply =
            request.ipv6 ? parse_ipv6_reply(request.reply.data()) : parse_ipv4_reply(request.reply.data());
        reply.rtt_ms = clock_ms() - request.sent_ms;
        request.done(reply);
    }
    request.sender->pending_.erase(request.position);
}

}  // namespace trace
