// Strangers' lines: the first few in full, then one a second, each telling how many were left out before it.
#include "common/log_thinning.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using common::LineThinning;

constexpr LineThinning::Clock::time_point kStart{1h};

// What each line at these times, after the start, was told: -1 when it was left out.
std::vector<int64_t> admitted_at(std::vector<LineThinning::Clock::duration> times) {
    LineThinning thinning;
    std::vector<int64_t> told;
    for (const auto time : times) {
        const std::optional<uint64_t> left_out = thinning.admit(kStart + time);
        told.push_back(left_out ? static_cast<int64_t>(*left_out) : -1);
    }
    return told;
}

TEST(LineThinning, TellsTheFirstFewThenOneASecondWithTheCountLeftOut) {
    using Times = std::vector<LineThinning::Clock::duration>;
    struct Case {
        const char* name;
        Times times;
        std::vector<int64_t> wanted;
    };
    const Times sixteen_at_once(LineThinning::kLinesInFull, 0s);
    const auto then = [&](Times more) {
        Times times = sixteen_at_once;
        times.insert(times.end(), more.begin(), more.end());
        return times;
    };
    const auto after_sixteen = [](std::vector<int64_t> more) {
        std::vector<int64_t> told(LineThinning::kLinesInFull, 0);
        told.insert(told.end(), more.begin(), more.end());
        return told;
    };
    const Case cases[] = {
        {"the first few in full", sixteen_at_once, after_sixteen({})},
        {"then none until a second has passed", then({0s, 500ms, 999ms, 1s}), after_sixteen({-1, -1, -1, 3})},
        {"one a second however many come", then({1s, 1s, 1500ms, 2s, 2s, 2s}), after_sixteen({0, -1, -1, 2, -1, -1})},
        {"a quiet time earns the few back", then({0s, 16s, 16s, 16s}), after_sixteen({-1, 1, 0, 0})},
        {"but never more than the few", then(Times(LineThinning::kLinesInFull + 1, 100s)), after_sixteen([] {
             std::vector<int64_t> told(LineThinning::kLinesInFull, 0);
             told.push_back(-1);
             return told;
         }())},
    };
    for (const Case& test : cases) EXPECT_EQ(admitted_at(test.times), test.wanted) << test.name;
}

// Whatever the pace, a span holds no more than the lines in full and one each spacing, and no fewer unless fewer came.
template <class Make>
void expect_bounded_at_every_pace(Make make, uint64_t in_full, LineThinning::Clock::duration spacing,
                                  LineThinning::Clock::duration span,
                                  std::initializer_list<LineThinning::Clock::duration> paces) {
    const uint64_t most = in_full + static_cast<uint64_t>(span / spacing);
    for (const auto pace : paces) {
        LineThinning thinning = make();
        uint64_t told = 0;
        for (auto time = LineThinning::Clock::duration(); time < span; time += pace) {
            if (thinning.admit(kStart + time)) ++told;
        }
        const auto lines = static_cast<uint64_t>((span + pace - 1ms) / pace);
        EXPECT_LE(told, most) << pace.count();
        EXPECT_GE(told, std::min(lines, most - 1)) << pace.count();
    }
}

TEST(LineThinning, NoPaceWritesMoreThanOneASecond) {
    expect_bounded_at_every_pace([] { return LineThinning(); }, LineThinning::kLinesInFull, LineThinning::kSpacing, 60s,
                                 {1ms, 37ms, 250ms, 999ms, 1001ms});
}

}  // namespace

// A budget of its own figures: so many in full, then one each spacing, whatever the pace.
TEST(LineThinning, KeepsFiguresOfItsOwn) {
    expect_bounded_at_every_pace([] { return LineThinning(200, 50ms); }, 200, 50ms, 20s, {1ms, 49ms, 51ms});
    LineThinning thinning(2, 50ms);
    EXPECT_EQ(thinning.admit(kStart), 0U);
    EXPECT_EQ(thinning.admit(kStart), 0U);
    EXPECT_FALSE(thinning.admit(kStart + 49ms));
    EXPECT_EQ(thinning.admit(kStart + 50ms), 1U);
}
