// When a listener takes clients again: only once every reason that paused it has ended, and never once stopped.
#include <gtest/gtest.h>

#include <vector>

#include "proxy/inbound/listener_pauses.h"

namespace drovel {
namespace {

using enum ListenerPauses::Reason;

struct Step {
    bool holds;
    ListenerPauses::Reason reason;
};

Step hold(ListenerPauses::Reason reason) {
    return {true, reason};
}

Step release(ListenerPauses::Reason reason) {
    return {false, reason};
}

struct PauseRow {
    const char* situation;
    std::vector<Step> steps;
    bool takes_clients;
};

TEST(ListenerPauses, TakesClientsOnlyOnceNoReasonHolds) {
    const std::vector<PauseRow> rows = {
        {"never paused", {}, true},
        {"during its turn's pause", {hold(turn)}, false},
        {"the next turn", {hold(turn), release(turn)}, true},
        {"a next turn with nothing held", {release(turn)}, true},

        {"the rate limit pauses it within a turn", {hold(turn), hold(rate), release(turn)}, false},
        {"the rate limit's window ends", {hold(turn), hold(rate), release(turn), release(rate)}, true},
        {"the window ends before the turn", {hold(rate), hold(turn), release(rate)}, false},
        {"a rest begins within a turn", {hold(turn), hold(rest), release(turn)}, false},
        {"a rest ends", {hold(turn), hold(rest), release(turn), release(rest)}, true},
        {"a rest ends within the rate limit's window", {hold(rate), hold(rest), release(rest)}, false},
        {"a rest ends before the rate limit's window", {hold(rest), hold(rate), release(rest), release(rate)}, true},
        {"held twice for one reason", {hold(rate), hold(rate), release(rate)}, true},

        {"stopped", {hold(stopped)}, false},
        {"stopped: the next turn", {hold(turn), hold(stopped), release(turn)}, false},
        {"stopped: the rate limit's window ends", {hold(rate), hold(stopped), release(rate)}, false},
        {"stopped: a rest ends", {hold(rest), hold(stopped), release(rest)}, false},
        {"stopped: every other reason ends", {hold(stopped), release(turn), release(rate), release(rest)}, false},
        {"stopped is never released", {hold(stopped), release(stopped)}, false},
    };
    for (const PauseRow& row : rows) {
        ListenerPauses pauses;
        for (const Step& step : row.steps) step.holds ? pauses.hold(step.reason) : pauses.release(step.reason);
        EXPECT_EQ(pauses.takes_clients(), row.takes_clients) << row.situation;
    }
}

}  // namespace
}  // namespace drovel
