#include <gtest/gtest.h>

#include <future>

#include "gui/trace/probes/diagnosis/probe_history.h"
#include "gui/trace/probes/ping_tally.h"
#include "gui/trace/probes/probe_tasks.h"

namespace {

std::string text_of(std::initializer_list<const char*> values) {
    probe_history history;
    probe_history_add(history, "rc", 99, "-");
    for (const char* value : values) probe_history_add(history, "rc", 100, value);
    return probe_stats_text(probe_history_stats(history, "rc", 100));
}

TEST(ProbeHistory, UnderstandsEveryKindOfResult) {
    EXPECT_EQ(text_of({"off", "down", "=", ""}), "no results");
    EXPECT_EQ(text_of({"rst", "rst"}), "0% of 2 lost, 2 refused");
    EXPECT_EQ(text_of({"45+", "data:350", "closed:12", "-", "open", "rst"}),
              "33% of 6 lost, 1 refused, avg 197.5 ms, max 350.0 ms");
}

TEST(ProbeHistory, KeepsTheLastTwoHundredSamples) {
    probe_history history;
    for (int time = 0; time <= 200; ++time) probe_history_add(history, "gw", time, time == 0 ? "-" : "100");
    const probe_stats stats = probe_history_stats(history, "gw", 0);
    EXPECT_EQ(std::tuple(stats.sent, stats.lost, stats.slow), std::tuple(200, 0, 200));
}

TEST(PingTally, ALateAnswerTakesItsLossBackAndAFailureCountsOnce) {
    trace::ping_tally tally;
    const auto figures = [&] { return std::tuple(tally.stats().replies, tally.stats().lost, tally.stats().last); };
    const uint32_t late = tally.note_sent(0);
    const uint32_t failing = tally.note_sent(0);
    EXPECT_FALSE(tally.count_overdue(999));
    EXPECT_TRUE(tally.count_overdue(1000));
    EXPECT_FALSE(tally.count_overdue(1200));
    EXPECT_EQ(figures(), std::tuple(0, 2, "-"));

    EXPECT_TRUE(tally.note_completed(late, true, 1500));
    EXPECT_FALSE(tally.note_completed(failing, false, 1600));
    EXPECT_EQ(figures(), std::tuple(1, 1, "1500"));

    EXPECT_TRUE(tally.note_completed(tally.note_sent(2000), false, 2001));
    EXPECT_EQ(figures(), std::tuple(1, 2, "-"));
}

std::string await_result(trace::probe_tasks& tasks, const std::string& name) {
    for (;; std::this_thread::yield()) {
        if (const auto result = tasks.take_result(name)) return *result;
    }
}

TEST(ProbeTasks, RunOncePerNameAndHandOutEachResultOnce) {
    trace::probe_tasks tasks;
    std::promise<std::string> answer;
    tasks.start("c1", [&] { return answer.get_future().get(); });
    tasks.start("c1", [] { return "a second run"; });
    tasks.start("c2", []() -> std::string { throw std::runtime_error("broken"); });

    EXPECT_EQ(await_result(tasks, "c2"), "-");
    EXPECT_FALSE(tasks.take_result("c1"));
    answer.set_value("35");
    EXPECT_EQ(await_result(tasks, "c1"), "35");
    EXPECT_FALSE(tasks.take_result("c1"));
}

TEST(ProbeTasks, StoppingEndsTheRunningOnesAndStartsNoMore) {
    trace::probe_tasks tasks;
    int finished = 0;
    const auto probe = [&] {
        while (!tasks.stop_flag()) std::this_thread::yield();
        return std::to_string(++finished);
    };
    tasks.start("rc", probe);
    tasks.stop_all();
    tasks.start("rc", probe);
    tasks.stop_all();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tasks.take_result("rc"));
}

}  // namespace
