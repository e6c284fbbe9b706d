#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "gui/runtime/dispatch_group.h"
#include "gui/runtime/dispatch_hooks.h"
#include "tests/unit/support/runtime_fixture.h"

using namespace std::chrono_literals;
using test::eventually;

namespace {

using DispatchQueue = test::RuntimeTest;
using DispatchGroup = test::RuntimeTest;

// Holds jobs back until it is opened.
class Gate {
public:
    void pass() const { opened_.wait(); }
    void open() { opening_.set_value(); }

private:
    std::promise<void> opening_;
    std::shared_future<void> opened_ = opening_.get_future();
};

// Each statement runs in a new process of this program.
class DispatchDeathTest : public test::RuntimeTest {
protected:
    DispatchDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DispatchQueue, ASerialQueueKeepsTheOrderOnOneThread) {
    std::vector<int> order;
    std::set<std::thread::id> threads;
    const auto queue = make_dispatch_queue("serial");
    for (int job = 0; job < 500; ++job) {
        dispatch_async(*queue, [&, job] {
            order.push_back(job);
            threads.insert(std::this_thread::get_id());
        });
    }
    test::drain(*queue);

    EXPECT_EQ(order.size(), 500u);
    EXPECT_TRUE(std::ranges::is_sorted(order));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST_F(DispatchQueue, WorkersGrowWithBlockedJobsUpToTheWidth) {
    Gate gate;
    std::atomic<int> started = 0;
    const auto blocking_job = [&] {
        ++started;
        gate.pass();
    };
    const auto queue = make_dispatch_queue("wide", 3);
    for (int job = 1; job <= 3; ++job) dispatch_async(*queue, blocking_job);
    EXPECT_TRUE(eventually([&] { return started == 3; }));
    dispatch_async(*queue, blocking_job);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(started, 3);

    gate.open();
    queue->stop();
    EXPECT_EQ(started, 4);
}

TEST_F(DispatchQueue, JobsQueuedAfterAStopStillRun) {
    const auto queue = make_dispatch_queue("stopped");
    queue->stop();
    EXPECT_TRUE(queue->is_stopping());
    int runs = 0;
    for (int job = 0; job < 20; ++job) dispatch_sync(*queue, [&] { ++runs; });
    EXPECT_EQ(runs, 20);
}

TEST_F(DispatchQueue, WhatAJobCapturedMayQueueWorkWhenItIsDestroyed) {
    std::atomic<bool> ran = false;
    Gate gate;
    const auto queue = make_dispatch_queue("serial");
    std::shared_ptr<void> captured(nullptr, [&](void*) { dispatch_async(*queue, [&] { ran = true; }); });
    dispatch_async(*queue, [&gate, held = std::move(captured)] { gate.pass(); });
    gate.open();
    EXPECT_TRUE(eventually([&] { return ran.load(); }));
}

TEST_F(DispatchQueue, AJobMayDestroyItsOwnQueue) {
    auto queue = make_dispatch_queue("short-lived");
    Gate gate;
    bool later_job_ran = false;
    std::atomic<bool> ran_by_destruction = false;
    dispatch_async(*queue, [&] {
        gate.pass();
        queue.reset();
        ran_by_destruction = later_job_ran;
    });
    dispatch_async(*queue, [&] { later_job_ran = true; });
    gate.open();
    EXPECT_TRUE(eventually([&] { return ran_by_destruction.load(); }));
}

TEST_F(DispatchGroup, WaitsForItsJobsAndMembers) {
    Gate gate;
    bool ran = false;
    const auto group = make_dispatch_group();
    group->enter();
    group->dispatch_async(get_global_queue(), [&] {
        gate.pass();
        ran = true;
    });
    group->leave();
    EXPECT_FALSE(group->wait_for(20ms));

    gate.open();
    group->wait();
    EXPECT_TRUE(ran);
}

TEST_F(DispatchGroup, ABackgroundTaskWaitsForItsLastCopy) {
    const background_task owner;
    const background_task other_owner;
    std::optional<background_task> copy(owner);
    std::optional<background_task> reassigned(other_owner);
    *reassigned = *copy;
    other_owner.wait();

    auto waiting = std::async(std::launch::async, [&] { owner.wait(); });
    copy.reset();
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    reassigned.reset();
    waiting.get();
}

TEST_F(DispatchDeathTest, MisusingAGroupEndsTheProcess) {
    EXPECT_DEATH(make_dispatch_group()->leave(), "");
    EXPECT_DEATH(make_dispatch_group()->enter(), "");
}

TEST_F(DispatchDeathTest, OnlyTheMainQueueUsesTheMainThreadRunner) {
    const auto run_jobs = [] {
        set_dispatch_main_thread_callback([](dispatch_job*) { std::_Exit(7); });
        test::drain(get_global_queue());
        std::fputs("background job done", stderr);
        std::fflush(stderr);
        test::drain(get_main_queue());
    };
    EXPECT_EXIT(run_jobs(), testing::ExitedWithCode(7), "background job done");
}

TEST_F(DispatchDeathTest, WithoutThreadHooksNothingIsQueued) {
    const auto queue_without_hooks = [] {
        set_dispatch_thread_callbacks(nullptr, nullptr);
        const auto group = make_dispatch_group();
        try {
            group->dispatch_async(*make_dispatch_queue("new"), [] {});
        } catch (const std::runtime_error& error) {
            std::fputs(error.what(), stderr);
            std::fflush(stderr);
        }
        std::_Exit(group->wait_for(0ms) ? 0 : 1);
    };
    EXPECT_EXIT(queue_without_hooks(), testing::ExitedWithCode(0), "No thread creation callback registered");
}

TEST_F(DispatchDeathTest, TheExitReportNamesTheQueuesWhenWorkersRemain) {
    const auto report = [] {
        const auto queue = make_dispatch_queue("forgotten");
        test::drain(*queue);
        dispatch_exit_report(10ms);
        std::fflush(stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(report(), testing::ExitedWithCode(0), "still alive at exit; queues still owned:.* 'forgotten'");
}

}  // namespace
