#include "gui/runtime/dispatch_timer.h"

#include <algorithm>
#include <array>
#include <thread>

#include "gui/runtime/host.h"
#include "tests/unit/support/runtime_fixture.h"

using namespace std::chrono_literals;
using test::eventually;

namespace {

class DispatchTimer : public test::RuntimeTest {
protected:
    dispatch_job count_firing() {
        return [this] { ++firings_; };
    }

    int firings_after(std::chrono::milliseconds time) {
        test::skip_time(time);
        test::drain(*queue_);
        return firings_;
    }

    std::atomic<int> firings_ = 0;
    std::shared_ptr<dispatch_queue> queue_ = make_dispatch_queue("timers");
};

TEST_F(DispatchTimer, NeverFiresEarlyWhereverTheLoopIsInItsStep) {
    constexpr int kTimers = 12;
    for (int timer = 0; timer < kTimers; ++timer) {
        queue_->dispatch_after(60ms, [this, armed = host::awake_time()] {
            EXPECT_GE(host::awake_time() - armed, 60ms);
            ++firings_;
        });
        std::this_thread::sleep_for(7ms);
    }
    EXPECT_TRUE(eventually([&] { return firings_ == kTimers; }));
}

TEST_F(DispatchTimer, AOneShotTimerFiresOnceAndResumingRestartsItsCountdown) {
    const auto timer = start_timer(queue_, 60min, 0ms, count_firing());
    EXPECT_EQ(firings_after(40min), 0);
    timer->resume();
    EXPECT_EQ(firings_after(40min), 0);
    EXPECT_EQ(firings_after(20min), 1);
    EXPECT_TRUE(timer->is_cancelled());
    EXPECT_FALSE(timer->cancel());
    EXPECT_EQ(firings_after(120min), 1);
}

TEST_F(DispatchTimer, ARepeatingTimerDoesNotMakeUpForLateness) {
    auto timer = start_timer(queue_, 20min, 60min, count_firing());
    EXPECT_EQ(firings_after(300min), 1);
    EXPECT_EQ(firings_after(40min), 1);
    EXPECT_EQ(firings_after(20min), 2);
    timer.reset();
    EXPECT_EQ(firings_after(60min), 2);
}

TEST_F(DispatchTimer, AHandlerMayResumeItsOwnOneShotTimer) {
    const auto timer = std::make_shared<dispatch_source_timer>(queue_);
    timer->set_timer(60min);
    timer->set_event_handler([&] {
        ++firings_;
        timer->resume();
    });
    timer->resume();
    for (int round = 1; round <= 200; ++round) ASSERT_EQ(firings_after(60min), round);
}

TEST_F(DispatchTimer, CancelIsTrueExactlyWhenTheHandlerNeverRuns) {
    std::array<int, 2000> outcomes{};
    std::atomic<bool> done = false;
    std::thread expiring([&] {
        while (!done) expire_due_timers();
    });
    for (int& outcome : outcomes) {
        if (start_timer(queue_, 0ms, 0ms, [&outcome] { ++outcome; })->cancel()) ++outcome;
    }
    done = true;
    expiring.join();
    test::drain(*queue_);
    EXPECT_EQ(std::ranges::count(outcomes, 1), std::ssize(outcomes));
}

TEST_F(DispatchTimer, ATimerWithoutSettingsOrQueueStaysIdle) {
    const auto unset = std::make_shared<dispatch_source_timer>(queue_);
    unset->resume();
    EXPECT_FALSE(unset->cancel());

    const auto orphan = start_timer(make_dispatch_queue("gone"), 60min, 60min, count_firing());
    EXPECT_EQ(firings_after(60min), 0);
    EXPECT_TRUE(orphan->is_cancelled());
}

TEST_F(DispatchTimer, DelayedJobsRunByDeadlineAndAreThenReleased) {
    const auto order = std::make_shared<std::string>();
    queue_->dispatch_after(90min, [order] { *order += 'c'; });
    queue_->dispatch_after(30min, [order] { *order += 'a'; });
    queue_->dispatch_after(30min, [order] { *order += 'b'; });
    firings_after(90min);
    EXPECT_EQ(*order, "abc");
    EXPECT_EQ(order.use_count(), 1);

    queue_->dispatch_after(30min, [order] { *order += 'd'; });
    queue_.reset();
    test::skip_time(30min);
    EXPECT_TRUE(eventually([&] { return order.use_count() == 1; }));
    EXPECT_EQ(*order, "abc");

    EXPECT_THROW(get_timer_queue().dispatch_after(0ms, [] {}), std::bad_weak_ptr);
}

}  // namespace
