// The server-ping thread stops at either of its two stops, however long it means to sleep, and starts again after.
#include "gui/shell/accounts/ping_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;
using Clock = PingThread::Clock;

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
        thread.start(sleep_for_an_hour);
        thread.start(sleep_for_an_hour);  // while it runs, this does nothing
        while (runs < round) Sleep(1);
        thread.stop();
        EXPECT_TRUE(ended);
        EXPECT_EQ(runs, round);
    }
    EXPECT_FALSE(woke_early) << "a sleep ended without its time or a stop";
}

TEST(PingThread, TheFirstStopEndsTheSleepWithoutWaiting) {
    runs = 0;
    PingThread thread;
    thread.start(sleep_for_an_hour);
    while (runs < 1) Sleep(1);
    thread.ask_to_stop();
    while (!ended) Sleep(1);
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
    thread.start([](const PingThread& self) {
        for (int step = 0; step < 20; ++step) {
            const Clock::time_point time = Clock::now() + std::chrono::microseconds(7300 + 500 * step);
            if (!self.sleep_until(time)) return;
            if (Clock::now() < time) ++early;
            ++slept;
        }
    });
    while (slept < 20) Sleep(1);
    thread.stop();
    EXPECT_EQ(early, 0);
}

}  // namespace
