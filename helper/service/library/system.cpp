#include "helper/service/library/system.h"

#include <ntsecapi.h>
#include <process.h>

#include <atomic>
#include <memory>

#include "common/crash_handler.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

using thread_body = std::function<void()>;

// Tried while the thread has not taken its body: a short rest, since only start_thread_and_wait, for a few threads,
// and the rare start without a watch wait.
constexpr DWORD kTakenPollMs = 1;

enum class taker { nobody, thread, watch };

// What a new thread takes over from the thread that starts it. The starter, the thread and the watch on the thread's
// end each hold it, and the last of them frees it; the body goes to whichever of the thread and the watch takes it.
// A thread that Windows ends before it runs never lets go: whoever sees its end without its having taken the body
// lets go for it, since nothing of it can touch the record any more.
struct thread_start {
    thread_body body;
    thread_body lost;
    lost_runs how = lost_runs::briefly;
    std::atomic<taker> taken = taker::nobody;
    std::atomic<int> holders = 3;
    common::Handle watched;  // the watch's own handle of the thread
    HANDLE watch = nullptr;  // written by the starter before it lets go

    bool take(taker who) {
        taker expected = taker::nobody;
        return taken.compare_exchange_strong(expected, who);
    }
};

void let_go(thread_start* start) {
    if (start->holders.fetch_sub(1) != 1) return;
    // The watch has fired by now, once and for good, so this does not wait for it; from the watch's own callback it
    // says ERROR_IO_PENDING, and Windows lets the wait go as the callback returns.
    if (start->watch && !UnregisterWait(start->watch) && GetLastError() != ERROR_IO_PENDING) {
        lumrel_log(kOrdinary, "UnregisterWait failed: %lu", GetLastError());
    }
    delete start;
}

unsigned WINAPI run_thread(void* argument) noexcept {
    CCrashHandler::install_thread_crash_handlers();
    auto* const start = static_cast<thread_start*>(argument);
    thread_body body;
    if (start->take(taker::thread)) {
        body = std::move(start->body);
        start->lost = nullptr;
    }
    let_go(start);  // `start` may be gone from here on
    if (body) body();
    return 0;
}

DWORD WINAPI run_lost(void* argument) noexcept {
    const std::unique_ptr<thread_body> lost(static_cast<thread_body*>(argument));
    (*lost)();
    return 0;
}

// A `lost` that may block goes to the pool, so that the wait thread goes on at once; where Windows cannot queue it,
// it runs here rather than never.
void run_lost_as(lost_runs how, thread_body lost) {
    if (!lost) return;
    if (how == lost_runs::may_block) {
        auto queued = std::make_unique<thread_body>(std::move(lost));
        if (QueueUserWorkItem(run_lost, queued.get(), WT_EXECUTELONGFUNCTION)) {
            static_cast<void>(queued.release());
            return;
        }
        lumrel_log(kOrdinary, "cannot queue the work of a thread that never ran: %lu", GetLastError());
        lost = std::move(*queued);
    }
    lost();
}

// On the wait thread, once the thread has ended: if it never took its body, the body goes and `lost` runs, and the
// share of the thread is let go with the watch's.
void CALLBACK on_thread_end(void* argument, BOOLEAN) noexcept {
    auto* const start = static_cast<thread_start*>(argument);
    if (start->take(taker::watch)) {
        start->body = nullptr;
        run_lost_as(start->how, std::move(start->lost));
        start->lost = nullptr;
        let_go(start);  // for the thread
    }
    let_go(start);
}

// The callback runs on the wait thread itself, not as work queued for the pool: a thread that never ran is answered,
// and what its start held let go, even while every thread of the pool is busy.
bool watch_for_end(thread_start& start, HANDLE thread) {
    const HANDLE self = GetCurrentProcess();
    HANDLE watched = nullptr;
    if (!DuplicateHandle(self, thread, self, &watched, SYNCHRONIZE, FALSE, 0)) return false;
    start.watched.reset(watched);
    constexpr ULONG kFlags = WT_EXECUTEINWAITTHREAD | WT_EXECUTEONLYONCE;
    if (RegisterWaitForSingleObject(&start.watch, watched, on_thread_end, &start, INFINITE, kFlags)) return true;
    start.watch = nullptr;
    return false;
}

// In place of the watch: until the thread has taken its body, or has ended, or the wait for it fails. In the last two
// cases the body is the starter's to take, unless the thread was first.
common::Handle wait_until_taken(thread_start* start, common::Handle thread) {
    DWORD error = ERROR_SUCCESS;
    while (start->taken == taker::nobody) {
        const DWORD woken = WaitForSingleObject(thread.get(), kTakenPollMs);
        if (woken == WAIT_TIMEOUT) continue;
        const bool ended = woken == WAIT_OBJECT_0;
        error = ended ? ERROR_TOO_MANY_TCBS : GetLastError();  // it ended without a word
        if (start->take(taker::watch)) {
            start->body = nullptr;
            start->lost = nullptr;
            thread.reset();
            // For the thread, which will never run; one that the wait lost sight of may yet run, and lets go itself.
            if (ended) let_go(start);
        }
        break;
    }
    let_go(start);  // as the watch
    let_go(start);  // as the starter
    if (!thread) SetLastError(error);
    return thread;
}

common::Handle launch(thread_creator create, thread_body body, thread_body lost, lost_runs how, bool wait) {
    auto* const start = new thread_start{std::move(body), std::move(lost), how};
    common::Handle thread(create(run_thread, start));
    if (!thread) {
        const DWORD error = GetLastError();
        delete start;
        SetLastError(error);
        return thread;
    }
    if (wait || !watch_for_end(*start, thread.get())) return wait_until_taken(start, std::move(thread));
    let_go(start);
    return thread;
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

HANDLE begin_thread(unsigned(WINAPI* routine)(void*), void* argument) {
    return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, routine, argument, 0, nullptr));
}

common::Handle start_thread(std::function<void()> body, std::function<void()> lost, lost_runs how) {
    return start_thread_with(begin_thread, std::move(body), std::move(lost), how);
}

common::Handle start_thread_with(thread_creator create, std::function<void()> body, std::function<void()> lost,
                                 lost_runs how) {
    return launch(create, std::move(body), std::move(lost), how, false);
}

common::Handle start_thread_and_wait(std::function<void()> body, thread_creator create) {
    return launch(create, std::move(body), {}, lost_runs::briefly, true);
}

DWORD stopwatch::remaining(std::chrono::milliseconds limit) const {
    const int64_t left = limit.count() - static_cast<int64_t>(elapsed_ms());
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace lumrel
