#include "gui/api/account/timing_rules.h"

#include "gui/api/account/account_timers.h"
#include "tests/unit/support/runtime_fixture.h"

namespace {

using namespace std::chrono_literals;

Error too_many_requests(uint32_t retry_after, const char* text = "") {
    Error error(429, text);
    error.retry_after_seconds = retry_after;
    return error;
}

TEST(RetrySchedule, BacksOffToHalfAnHourAndRecoversAtOnce) {
    RetrySchedule schedule;
    for (int failures = 0; failures < 62; ++failures) {
        EXPECT_EQ(schedule.update_interval(7200s, 0s), std::min(30s * (failures + 1), 1800s));
        schedule.count_update();
    }
    EXPECT_EQ(schedule.login_retry_delay(5000s), 5000s);

    schedule.set_last_fetch_succeeded(true);
    schedule.count_update();
    EXPECT_EQ(schedule.update_interval(0s, 0s), 1800s);
    EXPECT_EQ(schedule.update_interval(3'000'000s, 0s), 2'147'483s);
    EXPECT_EQ(schedule.login_retry_delay(0s), 30s);
    schedule.count_login_retry();
    EXPECT_EQ(schedule.login_retry_delay(0s), 60s);
}

TEST(TimingRules, TellAHoldOffFromAFinalRefusal) {
    EXPECT_TRUE(is_hold_off(too_many_requests(1)) && !is_final(too_many_requests(1)));
    EXPECT_TRUE(is_final(too_many_requests(0)) && is_final(too_many_requests(1, "https://a.example")));
    EXPECT_FALSE(is_api_failure(too_many_requests(1)));

    EXPECT_EQ(login_hold_off(too_many_requests(60)), 60s);
    EXPECT_EQ(update_hold_off(too_many_requests(60), 0s), 1800s);
    EXPECT_EQ(update_hold_off(too_many_requests(60), 100'000s), 86'400s);
    EXPECT_EQ(update_hold_off(Error(430, ""), 3600s), 0s);
}

using Timers = test::RuntimeTest;

TEST_F(Timers, AnExpiryThatIsOvertakenDoesNotRun) {
    const auto queue = make_dispatch_queue("account");
    const auto timers = std::make_shared<AccountTimers>(queue);
    std::string ran;
    dispatch_sync(*queue, [&] {
        timers->schedule_timer(AccountTimer::hello, 1000s, [&] { ran += "cancelled "; });
        timers->schedule_timer(AccountTimer::update, 1000s, [&] { ran += "replaced "; });
        test::skip_time(1000s);  // both handlers now wait behind this job
        timers->cancel_timer(AccountTimer::hello);
        timers->schedule_timer(AccountTimer::update, 1000s, [&] { ran += "update"; });
    });
    test::drain(*queue);
    EXPECT_TRUE(timers->is_armed(AccountTimer::update));

    test::skip_time(1000s);
    ASSERT_TRUE(test::eventually([&] { return !timers->is_armed(AccountTimer::update); }));
    test::drain(*queue);
    EXPECT_EQ(ran, "update");
}

}  // namespace
