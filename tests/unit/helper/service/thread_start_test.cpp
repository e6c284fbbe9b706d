// Starting a thread: the starter never waits for the new thread, and a thread that Windows ends before it runs gives
// back what its body holds, once.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "helper/service/event.h"
#include "helper/service/library/system.h"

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

}  // namespace
