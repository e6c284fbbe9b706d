// Small services of the operating system.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/handle.h"

namespace lumrel {

void lumrel_msleep(std::chrono::milliseconds duration);

bool random_bytes(std::span<uint8_t> buffer);

// Overwrites the secret before it lets the memory go.
void wipe(std::string& secret);

bool process_is_elevated();

// How `lost` may run. A brief one runs on Windows' wait thread as soon as it sees the end, so that it never waits
// behind the work of Windows' pool of threads: it must not block, wait, or take a lock that a caller holds while it
// starts a thread. One that may block (a lookup, a change of the system) is queued for the pool instead. What the
// body holds is let go on the wait thread either way, by the same rule.
enum class lost_runs { briefly, may_block };

// Runs `body` on a new thread with the crash handlers, and returns without waiting for the thread to run. On failure
// the handle is empty, GetLastError tells why, and `body` is gone. Windows may yet end the new thread before it runs
// anything of ours, when it cannot set the thread up: `body` and what it holds are then freed, and `lost` runs in
// its place, on another thread, soon after the thread's end. Where Windows cannot watch for that end, this waits as
// start_thread_and_wait does, and `lost` never runs. Nothing of the start is left once the thread has ended.
common::Handle start_thread(std::function<void()> body, std::function<void()> lost = {},
                            lost_runs how = lost_runs::briefly);

// Makes the new thread, which must pass `argument` to `routine`, or may end the thread without calling it, as
// Windows may.
using thread_creator = HANDLE (*)(unsigned(WINAPI* routine)(void*), void* argument);

// The creator that start_thread uses: the C runtime's, so that the thread has its own runtime state.
HANDLE begin_thread(unsigned(WINAPI* routine)(void*), void* argument);

// start_thread with the call that makes the thread.
common::Handle start_thread_with(thread_creator create, std::function<void()> body, std::function<void()> lost,
                                 lost_runs how = lost_runs::briefly);

// As start_thread, but it returns once the new thread has taken `body`. A thread that ended first counts as a failure,
// with ERROR_TOO_MANY_TCBS, and `lost` is not needed. For the few threads that the service starts once, and for those
// whose failure must be known before the caller goes on.
common::Handle start_thread_and_wait(std::function<void()> body, thread_creator create = begin_thread);

// Milliseconds of the system's tick count, as the log prints them.
class stopwatch {
public:
    uint64_t elapsed_ms() const { return GetTickCount64() - start_; }

    // What remains of `limit`, as a time-out for Windows' waits.
    DWORD remaining(std::chrono::milliseconds limit) const;

private:
    uint64_t start_ = GetTickCount64();
};

}  // namespace lumrel
