// When a stream's sends are held back for the ones that follow them, when what is held goes, and when the reading side
// asks the system whether more is waiting.
#include <utility>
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

// A read of `count` bytes that filled what it asked for, or 0 for one that did not; what the system would say is
// waiting after it; and what the decision said, and whether it asked.
struct ReadRow {
    size_t count;
    size_t system_says;
    bool more_waits;
    bool asked;
};

TEST(WaitingInput, AsksOnlyOnceWhatTheSystemSaidHasBeenRead) {
    const std::vector<std::pair<const char*, std::vector<ReadRow>>> cases = {
        {"nothing waits after the read", {{100, 0, false, true}, {100, 0, false, true}}},
        {"a bulk burst asks once for many reads",
         {{100, 250, true, true}, {100, 0, true, false}, {100, 0, true, false}, {100, 30, true, true}}},
        {"what was said is read to the byte", {{100, 100, true, true}, {100, 0, false, true}}},
        {"a read that did not fill forgets", {{100, 500, true, true}, {0, 0, false, false}, {100, 0, false, true}}},
    };
    for (const auto& [situation, reads] : cases) {
        WaitingInput waiting;
        for (const ReadRow& read : reads) {
            if (read.count == 0) {
                waiting.forget();
                continue;
            }
            bool asked = false;
            const bool more = waiting.after_full_read(read.count, [&] {
                asked = true;
                return read.system_says;
            });
            EXPECT_EQ(more, read.more_waits) << situation;
            EXPECT_EQ(asked, read.asked) << situation;
        }
    }
}

}  // namespace
}  // namespace drovel
