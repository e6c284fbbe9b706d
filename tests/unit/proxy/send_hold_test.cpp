// When a stream's sends are held back for the ones that follow them, and when what is held goes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proxy/net/send_hold.h"

namespace drovel {
namespace {

// A send whose read filled all it asked for, one whose read did not, and the reading side's rest.
enum class Turn { full, last, rest };

constexpr HoldStep kAtOnce{};
constexpr HoldStep kHoldFromNow{.hold = true, .held = true};
constexpr HoldStep kStillHeld{.held = true};
constexpr HoldStep kReleaseFirst{.release = true};

struct HoldRow {
    const char* situation;
    std::vector<Turn> turns;
    std::vector<HoldStep> expected;
};

TEST(SendHold, HoldsOnlyWhileMoreFollowsAndReleasesAtTheBurstsEnd) {
    using enum Turn;
    const std::vector<HoldRow> rows = {
        {"an answer in one read", {last, rest}, {kAtOnce, kAtOnce}},
        {"an answer in two reads: its tail lets both go", {full, last}, {kHoldFromNow, kReleaseFirst}},
        {"a bulk burst", {full, full, full, last}, {kHoldFromNow, kStillHeld, kStillHeld, kReleaseFirst}},
        {"a burst that ends in a rest", {full, full, rest}, {kHoldFromNow, kStillHeld, kReleaseFirst}},
        {"the rest after a released burst does nothing", {full, last, rest}, {kHoldFromNow, kReleaseFirst, kAtOnce}},
        {"bursts one after another",
         {full, last, full, rest, full},
         {kHoldFromNow, kReleaseFirst, kHoldFromNow, kReleaseFirst, kHoldFromNow}},
        {"small answers alone", {last, last, rest, last}, {kAtOnce, kAtOnce, kAtOnce, kAtOnce}},
        {"rests alone", {rest, rest}, {kAtOnce, kAtOnce}},
    };
    for (const HoldRow& row : rows) {
        SendHold hold;
        std::vector<HoldStep> steps;
        for (const Turn turn : row.turns) {
            steps.push_back(turn == rest ? hold.at_rest() : hold.before_send(turn == full));
        }
        EXPECT_EQ(steps, row.expected) << row.situation;
    }
}

}  // namespace
}  // namespace drovel
