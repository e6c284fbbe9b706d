// Sends ICMP echo requests whose completions run on the sending thread, while it waits alertably.
#pragma once

#include <chrono>
#include <functional>
#include <list>

#include "common/handle.h"
#include "gui/trace/probes/echo_reply.h"
#include "gui/trace/probes/socket_address.h"

namespace trace {

void close_icmp_handle(HANDLE handle);
using icmp_handle = common::BasicOwner<HANDLE, close_icmp_handle, common::HandleTraits>;

// Empty on failure, and GetLastError tells why.
icmp_handle open_icmp_handle(bool ipv6);

struct echo_request {
    socket_address target{};
    std::optional<socket_address> source;  // of the target's family
    int ttl = 0;
    std::chrono::milliseconds timeout{};
};

// Windows writes into a request until it is completed or cancelled, and the end of a thread cancels what that
// thread still has pending. So one thread does all the sending, and it ends before the sender is destroyed.
class echo_sender {
public:
    using completion = std::function<void(const echo_reply&)>;

    echo_sender();
    ~echo_sender();

    // False when Windows refuses the request at once; `done` is then never called.
    bool send(const icmp_handle& handle, const echo_request& echo, completion done);

    // Lets the pending requests complete, unreported, for at most `limit`.
    void drain(std::chrono::milliseconds limit);

private:
    struct pending_request;

    static void NTAPI on_completed(void* context, void* status_block, ULONG reserved);

    std::list<pending_request> pending_;
};

}  // namespace trace
