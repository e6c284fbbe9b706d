// Asynchronous IPv4 echoes over Linux's raw sockets. Wine has its own, but closing their handle does not cancel them,
// and a thread that ends with several pending hangs Wine's network driver for every program of the prefix.
#include "common/handle.h"

#include <iphlpapi.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "tests/standins/linux.h"

namespace standin {
namespace {

using Clock = std::chrono::steady_clock;
using Completion = void NTAPI(void* context, void* status_block, ULONG reserved);

constexpr int kRawAndNotInherited = 3 | 0x80000;
constexpr int kLinuxIpTtl = 2;
constexpr uint8_t kEchoReply = 0, kUnreachable = 3, kEchoRequest = 8, kTimeExceeded = 11;

struct IcmpHeader {
    uint8_t type = 0;
    uint8_t code = 0;
    uint16_t checksum = 0;
    uint32_t tag = 0;  // identifier and sequence number
};

struct IpPacket {
    uint8_t version_to_fragment[8];
    uint8_t ttl;
    uint8_t protocol_and_checksum[3];
    IPAddr source;
    IPAddr destination;
    IcmpHeader icmp;
};

struct Descriptor {
    int64_t value;

    explicit Descriptor(int64_t opened) : value(opened) {}
    Descriptor(const Descriptor&) = delete;
    ~Descriptor() { call_linux(LinuxCall::close, value); }
};

// Becomes readable when its ICMP handle is closed.
using Closing = std::shared_ptr<Descriptor>;

std::mutex closings_mutex;
std::map<HANDLE, Closing> closings;

Closing closing_of(HANDLE handle) {
    const std::lock_guard lock(closings_mutex);
    Closing& closing = closings[handle];
    if (!closing) closing = std::make_shared<Descriptor>(call_linux(LinuxCall::eventfd, 0));
    return closing;
}

struct Echo {
    Descriptor socket{call_linux(LinuxCall::socket, AF_INET, kRawAndNotInherited, IPPROTO_ICMP)};
    uint32_t tag = std::random_device()();
    ICMP_ECHO_REPLY reply{.Status = IP_REQ_TIMED_OUT};
    void* reply_buffer = nullptr;
    Completion* completion = nullptr;
    void* context = nullptr;

    bool send(IPAddr source, IPAddr target, int ttl) {
        uint32_t sum = kEchoRequest + (tag >> 16) + (tag & 0xFFFF);
        while (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
        const IcmpHeader request{kEchoRequest, 0, static_cast<uint16_t>(~sum), tag};
        sockaddr_in from{AF_INET}, to{AF_INET};
        from.sin_addr.s_addr = source;
        to.sin_addr.s_addr = target;
        return call_linux(LinuxCall::bind, socket.value, &from, sizeof from) == 0 &&
               call_linux(LinuxCall::setsockopt, socket.value, IPPROTO_IP, kLinuxIpTtl, &ttl, sizeof ttl) == 0 &&
               call_linux(LinuxCall::sendto, socket.value, &request, sizeof request, 0, &to, sizeof to) > 0;
    }

    // A raw socket sees every ICMP packet. Those that report an error quote the request.
    bool take_reply() {
        struct {
            IpPacket outer, quoted;
        } packet{};
        call_linux(LinuxCall::read, socket.value, &packet, sizeof packet);
        const uint8_t type = packet.outer.icmp.type;
        const bool is_error = type == kUnreachable || type == kTimeExceeded;
        if ((!is_error && type != kEchoReply) || (is_error ? packet.quoted : packet.outer).icmp.tag != tag)
            return false;
        reply.Address = packet.outer.source;
        reply.Status = !is_error               ? IP_SUCCESS
                       : type == kTimeExceeded ? IP_TTL_EXPIRED_TRANSIT
                                               : IP_DEST_HOST_UNREACHABLE;
        reply.Options.Ttl = packet.outer.ttl;
        reply.Reserved = 1;  // the number of replies, for IcmpParseReplies
        return true;
    }

    void await_reply(const Descriptor& closing, Clock::time_point deadline) {
        for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
            PollEntry watched[] = {{static_cast<int>(socket.value)}, {static_cast<int>(closing.value)}};
            call_linux(LinuxCall::poll, &watched[0], 2,
                       std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            if (watched[1].ready || (watched[0].ready && take_reply())) return;
        }
    }
};

// On the sender's thread, so that nothing is written after that thread has ended.
void NTAPI complete(ULONG_PTR finished) {
    const std::unique_ptr<Echo> echo(reinterpret_cast<Echo*>(finished));
    std::memcpy(echo->reply_buffer, &echo->reply, sizeof echo->reply);
    echo->completion(echo->context, nullptr, 0);
}

struct Waiting {
    std::unique_ptr<Echo> echo;
    Closing closing;
    Clock::time_point deadline;
    common::Handle sender;
};

DWORD WINAPI wait_for_reply(void* started) {
    const std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(started));
    waiting->echo->await_reply(*waiting->closing, waiting->deadline);
    if (QueueUserAPC(complete, waiting->sender.get(), reinterpret_cast<ULONG_PTR>(waiting->echo.get())))
        waiting->echo.release();
    return 0;
}

// A Windows thread, not a detached std::thread: this runtime's pthread_detach can free the record of a thread that
// has just ended while that thread's exit still uses it, and a later thread then fails to detach with ESRCH.
bool start_waiting(std::unique_ptr<Waiting> waiting) {
    const common::Handle thread(CreateThread(nullptr, 0, wait_for_reply, waiting.get(), 0, nullptr));
    if (thread) waiting.release();
    return static_cast<bool>(thread);
}

}  // namespace

// Only the form with a completion routine; the request's data is not sent.
extern "C" DWORD WINAPI standin_IcmpSendEcho2Ex(HANDLE handle, HANDLE, Completion* completion, void* context,
                                                IPAddr source, IPAddr target, void*, WORD,
                                                IP_OPTION_INFORMATION* options, void* reply, DWORD, DWORD timeout) {
    std::unique_ptr<Echo> echo(new Echo{.reply_buffer = reply, .completion = completion, .context = context});
    if (!echo->send(source, target, options->Ttl)) {
        SetLastError(ERROR_NETWORK_UNREACHABLE);
        return 0;
    }
    auto waiting = std::make_unique<Waiting>(Waiting{
        .echo = std::move(echo),
        .closing = closing_of(handle),
        .deadline = Clock::now() + std::chrono::milliseconds(timeout),
        .sender = common::Handle(OpenThread(THREAD_SET_CONTEXT, FALSE, GetCurrentThreadId())),
    });
    if (!start_waiting(std::move(waiting))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    SetLastError(ERROR_IO_PENDING);
    return 0;
}

extern "C" BOOL WINAPI standin_IcmpCloseHandle(HANDLE handle) {
    {
        const std::lock_guard lock(closings_mutex);
        const uint64_t one = 1;
        if (const auto entry = closings.extract(handle))
            call_linux(LinuxCall::write, entry.mapped()->value, &one, sizeof one);
    }
    BOOL(WINAPI * close_in_wine)(HANDLE) = nullptr;
    return common::load_function(LoadLibraryW(L"wine_iphlpapi.dll"), "IcmpCloseHandle", close_in_wine) &&
           close_in_wine(handle);
}

}  // namespace standin
