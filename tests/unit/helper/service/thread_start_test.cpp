// Starting a thread: the starter never waits for the new thread, and a thread that Windows ends before it runs gives
// back what its body holds, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>

#include "helper/service/event.h"
#include "helper/service/library/system.h"

namespace {

// The blocks that the process has from operator new, so that a record left behind shows.
std::atomic<long> live_blocks = 0;

}  // namespace

void* operator new(size_t size) {
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    ++live_blocks;
    return block;
}

void operator delete(void* block) noexcept {
    if (!block) return;
    --live_blocks;
    std::free(block);
}

void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}

namespace {

using helper::Event;

// Long enough for any machine; only a start that hangs reaches it.
constexpr DWORD kPatienceMs = 60'000;

std::atomic<HANDLE> held_thread = nullptr;

// Makes the thread as Windows does, but held before its first step until the test lets it go.
HANDLE start_held(unsigned(WINAPI* routine)(void*), void* argument) {
    const HANDLE thread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(routine), argument,
                                       CREATE_SUSPENDED, nullptr);
    HANDLE own = nullptr;
    DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS);
    held_thread = own;
    return thread;
}

// Beyond the largest handle table that a process can have.
const HANDLE kNoSuchHandle = reinterpret_cast<HANDLE>(0x7FFF'FFF0);

// Makes a held thread, but hands the starter a handle that it can neither watch nor wait on.
HANDLE start_held_out_of_sight(unsigned(WINAPI* routine)(void*), void* argument) {
    CloseHandle(start_held(routine, argument));
    return kNoSuchHandle;
}

DWORD WINAPI end_at_once(void*) {
    return 0;
}

// A thread that Windows ends while it sets it up: the routine and its argument are never reached.
HANDLE start_ended(unsigned(WINAPI*)(void*), void*) {
    return CreateThread(nullptr, 0, end_at_once, nullptr, 0, nullptr);
}

// Makes the thread as Windows does, and lets it run to its end before the starter can watch for that end.
HANDLE start_run_through(unsigned(WINAPI* routine)(void*), void* argument) {
    const HANDLE thread = lumrel::begin_thread(routine, argument);
    if (thread) WaitForSingleObject(thread, INFINITE);
    return thread;
}

// A thread that Windows ends before it runs anything, and before the starter can watch for that end.
HANDLE start_killed(unsigned(WINAPI* routine)(void*), void* argument) {
    const HANDLE thread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(routine), argument,
                                       CREATE_SUSPENDED, nullptr);
    if (thread) {
        TerminateThread(thread, 0);
        WaitForSingleObject(thread, INFINITE);
    }
    return thread;
}

struct Outcome {
    Event ran;
    Event lost;
    std::atomic<int> runs = 0;
    std::atomic<int> losses = 0;
};

// What the body and the fallback hold: the test's count of its references tells that every copy was freed, once.
struct Held {
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();

    std::function<void()> body() const {
        return [outcome = outcome] {
            ++outcome->runs;
            outcome->ran.set();
        };
    }
    std::function<void()> lost() const {
        return [outcome = outcome] {
            ++outcome->losses;
            outcome->lost.set();
        };
    }

    // Until the thread and the watch on its end have let go of their copies.
    bool freed() const {
        for (DWORD waited = 0; outcome.use_count() > 1 && waited < kPatienceMs; ++waited) Sleep(1);
        return outcome.use_count() == 1;
    }
};

TEST(ThreadStart, ReturnsBeforeTheNewThreadHasRun) {
    const Held held;
    std::future<common::Handle> starting = std::async(
        std::launch::async, [&held] { return lumrel::start_thread_with(start_held, held.body(), held.lost()); });
    const bool returned = starting.wait_for(std::chrono::milliseconds(kPatienceMs)) == std::future_status::ready;
    const common::Handle thread_held(held_thread.exchange(nullptr));
    ASSERT_TRUE(thread_held);
    EXPECT_TRUE(returned) << "the start waited for a thread that had not run";
    EXPECT_EQ(held.outcome->runs, 0);

    ResumeThread(thread_held.get());
    const common::Handle thread = starting.get();
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(thread.get(), kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(held.outcome->runs, 1);
    EXPECT_TRUE(held.freed());
    EXPECT_EQ(held.outcome->losses, 0) << "a thread that ran its body is not lost";
}

TEST(ThreadStart, AThreadEndedBeforeItsBodyFreesTheBodyOnceAndRunsTheFallback) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const Held held;
        const common::Handle thread = lumrel::start_thread_with(start_ended, held.body(), held.lost());
        ASSERT_TRUE(thread) << "the thread was made; only its end tells that it never ran";
        ASSERT_TRUE(held.outcome->lost.wait(kPatienceMs));
        EXPECT_TRUE(held.freed());
        EXPECT_EQ(held.outcome->runs, 0);
        EXPECT_EQ(held.outcome->losses, 1);
    }
}

// Without a watch the starter waits, and when even the wait fails it reports the failure: the body is then the
// caller's to replace, so the thread, which still holds the start's record, finds nothing to run.
TEST(ThreadStart, AStartThatCanNeitherWatchNorWaitFailsAndTheThreadRunsNothing) {
    const Held held;
    const common::Handle thread = lumrel::start_thread_with(start_held_out_of_sight, held.body(), held.lost());
    const DWORD error = GetLastError();
    const common::Handle thread_held(held_thread.exchange(nullptr));
    ASSERT_TRUE(thread_held);
    EXPECT_FALSE(thread);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));

    ResumeThread(thread_held.get());
    ASSERT_EQ(WaitForSingleObject(thread_held.get(), kPatienceMs), WAIT_OBJECT_0);
    EXPECT_TRUE(held.freed());
    EXPECT_EQ(held.outcome->runs, 0) << "a start reported as failed ran its body";
    EXPECT_EQ(held.outcome->losses, 0) << "a failed start is the caller's to handle";
}

TEST(ThreadStart, ABodyRunsOnceAndIsFreedWhateverTheOrderOfTheEnds) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const Held held;
        common::Handle thread = lumrel::start_thread(held.body(), held.lost());
        ASSERT_TRUE(thread);
        if (attempt % 2 == 0) thread.reset();  // the starter lets go at once
        ASSERT_TRUE(held.outcome->ran.wait(kPatienceMs));
        EXPECT_TRUE(held.freed());
        EXPECT_EQ(held.outcome->runs, 1);
        EXPECT_EQ(held.outcome->losses, 0);
    }
}

// The process's handles. Windows counts them for GetProcessHandleCount, whatever values they have; Wine does not,
// but gives each new handle the lowest free value, so there each value that it takes for one is tried.
DWORD count_handles() {
    DWORD counted = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &counted)) counted = 0;
    constexpr uintptr_t kLastHandle = 0x2000;
    DWORD found = 0;
    DWORD flags = 0;
    for (uintptr_t value = 4; value <= kLastHandle; value += 4) {
        found += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    }
    return std::max(counted, found);
}

// What the process holds of Windows and of the heap.
struct Holdings {
    DWORD handles = 0;
    long blocks = 0;

    static Holdings now() { return {count_handles(), live_blocks}; }
    bool within(const Holdings& limit) const { return handles <= limit.handles && blocks <= limit.blocks; }
};

// Until the process holds no more than `limit`. What the start keeps goes a moment after the body and the fallback:
// only a start that keeps something for good waits the whole patience, which is shorter, since a look takes a while.
Holdings given_back_to(const Holdings& limit) {
    constexpr DWORD kGiveBackPatienceMs = 20'000;
    constexpr DWORD kLookEveryMs = 250;
    Holdings now = Holdings::now();
    for (DWORD waited = 0; !now.within(limit) && waited < kGiveBackPatienceMs; waited += kLookEveryMs) {
        Sleep(kLookEveryMs);
        now = Holdings::now();
    }
    return now;
}

struct Ending {
    const char* what;
    common::Handle (*start)(const Held& held);
};

const Ending kEndings[] = {
    {"an ordinary start", [](const Held& held) { return lumrel::start_thread(held.body(), held.lost()); }},
    {"a thread that ended before the watch on it began",
     [](const Held& held) { return lumrel::start_thread_with(start_run_through, held.body(), held.lost()); }},
    {"a thread that Windows ended before it ran, as it was watched",
     [](const Held& held) {
         common::Handle thread = lumrel::start_thread_with(start_held, held.body(), held.lost());
         const common::Handle thread_held(held_thread.exchange(nullptr));
         TerminateThread(thread_held.get(), 0);
         return thread;
     }},
    {"a thread that Windows ended before it ran, before it was watched",
     [](const Held& held) { return lumrel::start_thread_with(start_killed, held.body(), held.lost()); }},
    {"a start that waits, for a thread that Windows ended before it ran",
     [](const Held& held) { return lumrel::start_thread_and_wait(held.body(), start_killed); }},
};

// However the thread ends, the start's record, its own handle of the thread and its wait on it go with it: 50 starts
// leave the process holding what it held before. Meanwhile Windows' waits and pool, and what other tests left
// running, may take a few handles or blocks; a start that kept anything would leave one of each for every start.
TEST(ThreadStart, LeavesNothingOnceTheThreadHasEnded) {
    constexpr int kStarts = 50;
    constexpr int kOthers = kStarts / 10;
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.what);
        const Held held;
        ending.start(held);  // what Windows sets up once for its waits is not the start's
        ASSERT_TRUE(held.freed());
        const Holdings before = Holdings::now();

        for (int start = 0; start < kStarts; ++start) ending.start(held);
        EXPECT_TRUE(held.freed());
        const Holdings after = given_back_to({before.handles + kOthers, before.blocks + kOthers});
        EXPECT_LE(after.handles, before.handles + kOthers);
        EXPECT_LE(after.blocks, before.blocks + kOthers);
    }
}

// A fallback that may block runs off the thread that sees the ends, which goes on to run the brief fallback of
// another thread meanwhile: the first waits for the second.
TEST(ThreadStart, AFallbackThatBlocksHoldsUpNoOther) {
    const Held blocking;
    const Held brief;
    std::function<void()> waits = [outcome = blocking.outcome, awaited = brief.outcome] {
        if (awaited->lost.wait(kPatienceMs)) ++outcome->losses;
        outcome->lost.set();
    };
    ASSERT_TRUE(
        lumrel::start_thread_with(start_killed, blocking.body(), std::move(waits), lumrel::lost_runs::may_block));
    ASSERT_TRUE(lumrel::start_thread_with(start_killed, brief.body(), brief.lost()));
    ASSERT_TRUE(blocking.outcome->lost.wait(kPatienceMs));
    EXPECT_EQ(blocking.outcome->losses, 1) << "the brief fallback waited for the one that blocks";
    EXPECT_EQ(brief.outcome->losses, 1);
    EXPECT_TRUE(blocking.freed());
}

}  // namespace
