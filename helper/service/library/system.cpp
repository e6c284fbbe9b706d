#include "helper/service/library/system.h"

#include <ntsecapi.h>
#include <process.h>

#include "common/crash_handler.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

using thread_body = std::function<void()>;

// What a new thread takes over from the thread that starts it.
struct thread_start {
    thread_body body;
    common::Handle taken{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

unsigned WINAPI run_thread(void* argument) noexcept {
    CCrashHandler::install_thread_crash_handlers();
    auto& start = *static_cast<thread_start*>(argument);
    const thread_body body = std::move(start.body);
    SetEvent(start.taken.get());  // `start` is gone from here on
    body();
    return 0;
}

}  // namespace

void lumrel_msleep(std::chrono::milliseconds duration) {
    Sleep(static_cast<DWORD>(duration.count()));
}

bool random_bytes(std::span<uint8_t> buffer) {
    if (buffer.size() > ULONG_MAX) return false;
    if (RtlGenRandom(buffer.data(), static_cast<ULONG>(buffer.size()))) return true;
    lumrel_log(kOrdinary, "RtlGenRandom failed: %lu", GetLastError());
    return false;
}

void wipe(std::string& secret) {
    SecureZeroMemory(secret.data(), secret.size());
    secret.clear();
}

bool process_is_elevated() {
    common::Handle token;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) &&
           GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

// Windows may end a new thread before it runs its start routine, when it cannot set the thread up. The body, and what
// it holds, then stays here, so it is waited for: the starter keeps it until the thread has taken it, or has ended.
common::Handle start_thread(std::function<void()> body) {
    thread_start start{std::move(body)};
    if (!start.taken) return {};
    common::Handle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run_thread, &start, 0, nullptr)));
    if (!thread) return thread;
    const HANDLE outcomes[] = {start.taken.get(), thread.get()};
    const DWORD first = WaitForMultipleObjects(2, outcomes, FALSE, INFINITE);
    if (first == WAIT_OBJECT_0) return thread;
    if (first == WAIT_OBJECT_0 + 1) SetLastError(ERROR_TOO_MANY_TCBS);  // it ended without a word
    return {};
}

DWORD stopwatch::remaining(std::chrono::milliseconds limit) const {
    const int64_t left = limit.count() - static_cast<int64_t>(elapsed_ms());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace lumrel
