#include "gui/trace/probes/path/probe_planning.h"

#include <gtest/gtest.h>

#include "common/format.h"
#include "gui/trace/probes/path/primary_choice.h"

namespace trace {
namespace {

TEST(ProbePlanning, GuessesHopsFromTheUsualStartingTtls) {
    const std::pair<int, int> cases[] = {{0, 0}, {256, 0}, {32, 1}, {33, 32}, {64, 1}, {128, 1}, {255, 1}, {250, 6}};
    for (const auto& [ttl, hops] : cases) EXPECT_EQ(hops_from_reply_ttl(ttl), hops) << ttl;
}

TEST(ProbePlanning, SpreadsTheOtherAddressesOverTheInterval) {
    std::vector<int> turns;
    for (int round = 0; round < 10; ++round) turns.push_back(spread_other_target(round, 4, 2, 10));
    EXPECT_EQ(turns, (std::vector{0, -1, -1, 1, -1, -1, 3, -1, -1, -1}));
    EXPECT_EQ(spread_other_target(-7, 4, 2, 10), 1);
    EXPECT_EQ(choose_traced_targets(5, 9, 0, round_mode::all, 10), per_target<bool>{});
}

TEST(ProbePlanning, BoundsTheTtls) {
    EXPECT_EQ(last_ttl(30, 0, false, 0), 30);
    EXPECT_EQ(last_ttl(0, 9, true, 0), 3);
    EXPECT_EQ(last_ttl(0, 9, false, 0), 12);

    const known_route primary{{"", "a", "b", "", "d", "e"}, 6};
    EXPECT_EQ(divergence_ttl({{"", "a", "b", "c", "x"}, 7}, primary, 8, false), 4);
    EXPECT_EQ(divergence_ttl({{"", "a", "b", "c", "d"}, 7}, primary, 8, false), 6);
    EXPECT_EQ(divergence_ttl({{"", "a", "b", "c", "d"}, 7}, primary, 8, true), 2);
}

TEST(ProbePlanning, InterleavesTheAddressesFromTheFarEnd) {
    std::string plan;
    for (const probe_plan_entry& entry : plan_probe_slots({true, true, false}, 3, 1, {3, 1, 1}, {3, 3, 9})) {
        plan += common::format("%d/%d@%.1f ", entry.target, entry.ttl, entry.offset);
    }
    EXPECT_EQ(plan, "1/3@0.0 0/3@0.2 1/2@0.4 1/1@0.6 ");
}

TEST(ProbePlanning, SimpleProbingVisitsEachOtherAddressOnceAMinute) {
    const auto minute = [](int count, int followed) {
        std::string plan;
        for (int slot = 6; slot < 12; ++slot) {
            for (const auto& entry : plan_simple_connects(slot, count, followed))
                plan += common::format("%d@%g ", entry.target, entry.offset);
            plan += "| ";
        }
        return plan;
    };
    EXPECT_EQ(minute(4, 2), "2@1 0@3 | 2@1 | 2@1 1@3 | 2@1 | 2@1 3@3 | 2@1 | ");
    EXPECT_TRUE(minute(8, 99).starts_with("0@1 1@3 2@4.5 | 0@1 3@3 | "));
    EXPECT_EQ(connect_probe_offset(8, 8), 6.25);
}

TEST(PrimaryChoice, ChangesAtOnceOnlyForANewlyWatchedConnection) {
    struct step {
        double now;
        const char* watch_name;
        int watched, busiest, expected;
    };
    const step steps[] = {{0, "", -1, -1, 0},    {1, "", -1, 1, 0},     {20, "", -1, 2, 0},    {49, "", -1, 2, 0},
                          {50, "", -1, 2, 2},    {51, "call", 1, 2, 1}, {52, "call", 0, 2, 1}, {62, "call", 0, 2, 0},
                          {63, "game", 2, 2, 2}, {64, "", -1, -1, 2},   {94, "", -1, -1, 0}};
    primary_choice choice;
    for (const step& next : steps) {
        choose_watched_target(choice, {std::vector<address_standing>(3), next.watch_name, next.watched, next.busiest},
                              next.now);
        EXPECT_EQ(choice.index, next.expected) << "at " << next.now;
    }
}

TEST(PrimaryChoice, AnEarlierAddressWinsBackAfterTwoAnswers) {
    primary_choice choice{.index = 2, .reason = primary_reason::first_answering};
    primary_choice_inputs inputs{.addresses = {{true, false, 1}, {}, {true, false, 9}}};
    EXPECT_FALSE(choose_watched_target(choice, inputs, 0));
    inputs.addresses[0].answer_streak = 2;
    EXPECT_TRUE(choose_watched_target(choice, inputs, 1));
    EXPECT_EQ(choice.index, 0);
}

}  // namespace
}  // namespace trace
