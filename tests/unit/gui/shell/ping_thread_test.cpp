// The server-ping thread stops at either of its two stops, however long it means to sleep, and starts again after.
#include "gui/shell/accounts/ping_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;
using Clock = PingThread::Clock;

// Far beyond what any of these waits takes on a busy machine: a thread that ended too early fails the test, not hangs
// it.
constexpr auto kPatience = 30s;

// Whether `done` came true in time.
template <typename Done>
bool soon(Done done) {
    const Clock::time_point end = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() > end) return false;
        Sleep(1);
    }
    return true;
}

std::atomic<int> runs = 0;
std::atomic<bool> ended = false;
std::atomic<bool> woke_early = false;

// Sleeps for an hour, as a thread between two sweeps would, until it is told to stop.
void sleep_for_an_hour(const PingThread& thread) {
    ++runs;
    ended = false;
    if (thread.sleep_until(Clock::now() + 1h)) woke_early = true;
    ended = true;
}

TEST(PingThread, EndsItsSleepAtTheStopAndStartsAgainAfter) {
    runs = 0;
    PingThread thread;
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(thread.start(sleep_for_an_hour));
        ASSERT_TRUE(thread.start(sleep_for_an_hour));  // while it runs, this does nothing
        ASSERT_TRUE(soon([&] { return runs >= round; }));
        thread.stop();
        EXPECT_TRUE(ended);
        EXPECT_EQ(runs, round);
    }
    EXPECT_FALSE(woke_early) << "a sleep ended without its time or a stop";
}

TEST(PingThread, TheFirstStopEndsTheSleepWithoutWaiting) {
    runs = 0;
    ended = false;
    PingThread thread;
    ASSERT_TRUE(thread.start(sleep_for_an_hour));
    ASSERT_TRUE(soon([] { return runs >= 1; }));
    thread.ask_to_stop();
    EXPECT_TRUE(soon([] { return ended.load(); }));
    thread.stop();
    EXPECT_FALSE(woke_early);
}

// Pings start no closer together than their spacing, whatever the resolution of the system's timer.
TEST(PingThread, NeverWakesBeforeItsTime) {
    static std::atomic<int> early = 0;
    static std::atomic<int> slept = 0;
    early = 0;
    slept = 0;
    PingThread thread;
    ASSERT_TRUE(thread.start([](const PingThread& self) {
        for (int step = 0; step < 20; ++step) {
            const Clock::time_point time = Clock::now() + std::chrono::microseconds(7300 + 500 * step);
            if (!self.sleep_until(time)) return;
            if (Clock::now() < time) ++early;
            ++slept;
        }
    }));
    EXPECT_TRUE(soon([] { return slept >= 20; })) << "the thread stopped after " << slept << " sleeps";
    thread.stop();
    EXPECT_EQ(early, 0);
}

}  // namespace
