// Which attempts the connection pool starts, holds back or lets past a learned cap.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "proxy/upstream/attempt_gates.h"

namespace drovel {
namespace {

using namespace std::chrono_literals;
using enum ConnectionCap::Admission;

const Clock::time_point kStart = Clock::now();

constexpr UnderWay kOwned{.owned = true};
constexpr UnderWay kOwnedHere{.owned = true, .here = true};
constexpr UnderWay kOwnedProbe{.owned = true, .probe = true};
constexpr UnderWay kLostRace{};
constexpr UnderWay kLostRaceHere{.here = true};

struct GateRow {
    const char* situation;
    GateFacts facts;
    std::vector<UnderWay> under_way;
    Gate expected;
};

void expect_gates(const std::vector<GateRow>& rows) {
    for (const GateRow& row : rows) {
        GateFacts facts = row.facts;
        for (const UnderWay& attempt : row.under_way) facts.count(attempt);
        EXPECT_EQ(pass_gates(facts), row.expected) << row.situation;
    }
}

TEST(AttemptGates, EachHoldsBackItsOwnCase) {
    const std::vector<GateRow> rows = {
        {"nothing under way", {.requests = 1, .wanted_here = 1}, {}, Gate::open},
        {"exclusive, past every gate",
         {.exclusive = true, .cap = held_back, .requests = 1},
         {kOwned, kOwned},
         Gate::open},

        {"cap: held back", {.cap = held_back, .requests = 1, .wanted_here = 1}, {}, Gate::cap},
        {"cap: below it", {.cap = below_cap, .requests = 1, .wanted_here = 1}, {}, Gate::open},
        {"cap: due to be raised", {.cap = raise, .requests = 1, .wanted_here = 1}, {}, Gate::raise_cap},
        {"cap: a probe past it", {.cap = beyond_cap, .requests = 1, .wanted_here = 1}, {}, Gate::probe_beyond_cap},

        {"retry: due with a cap",
         {.cap = below_cap, .retry_armed = true, .requests = 1, .wanted_here = 1},
         {},
         Gate::retry},
        {"retry: a raise waits for it",
         {.cap = raise, .retry_armed = true, .requests = 1, .wanted_here = 1},
         {},
         Gate::retry},
        {"retry: no cap learned", {.retry_armed = true, .requests = 1, .wanted_here = 1}, {}, Gate::open},
        {"retry: so does a probe past the cap",
         {.cap = beyond_cap, .retry_armed = true, .requests = 1, .wanted_here = 1},
         {},
         Gate::retry},

        {"pending: two for one request", {.requests = 1, .wanted_here = 1}, {kOwned, kOwned}, Gate::pending},
        {"pending: four of five for three requests",
         {.requests = 3, .wanted_here = 1},
         {kOwned, kOwned, kOwned, kOwned},
         Gate::open},
        {"pending: five for three requests",
         {.requests = 3, .wanted_here = 1},
         {kOwned, kOwned, kOwned, kOwned, kOwned},
         Gate::pending},
        {"pending: probes of unreachable addresses",
         {.requests = 1, .wanted_here = 1},
         {kOwned, kOwnedProbe},
         Gate::open},
        {"pending: even the probe past the cap waits",
         {.cap = beyond_cap, .requests = 1, .wanted_here = 1},
         {kOwned, kOwned},
         Gate::pending},

        {"address: one attempt for each request", {.requests = 2, .wanted_here = 1}, {kOwnedHere}, Gate::address},
        {"address: another request wants it too", {.requests = 2, .wanted_here = 2}, {kOwnedHere}, Gate::open},
        {"address: a probe there counts",
         {.requests = 2, .wanted_here = 1},
         {{.owned = true, .probe = true, .here = true}},
         Gate::address},
    };
    expect_gates(rows);
}

TEST(AttemptGates, AttemptsWhoseRequestWasServedOrWentHoldNobodyBack) {
    const std::vector<GateRow> rows = {
        {"eight losers of a race", {.requests = 1, .wanted_here = 1}, std::vector(8, kLostRace), Gate::open},
        {"one loser beside one owned", {.requests = 1, .wanted_here = 1}, {kLostRace, kOwned}, Gate::open},
        {"a loser to the same address", {.requests = 2, .wanted_here = 1}, {kLostRaceHere}, Gate::open},
        {"losers beside enough owned ones",
         {.requests = 1, .wanted_here = 1},
         {kLostRace, kOwned, kOwned},
         Gate::pending},
    };
    expect_gates(rows);
}

// The probe spacing belongs to one wait, which lasts while any request waits at the cap; the request that is let past
// it as the probe, or is to be once the retry pass or other attempts allow, still waits there.
TEST(AttemptGates, ARequestWaitsAtTheCapWhileOnlyAProbeCanPassIt) {
    const std::vector<std::pair<const char*, GateFacts>> waiting = {
        {"held back", {.cap = held_back, .requests = 1}},
        {"the probe past it", {.cap = beyond_cap, .requests = 1}},
        {"the probe, after the retry pass", {.cap = beyond_cap, .retry_armed = true, .requests = 1}},
        {"the probe, after attempts under way", {.cap = beyond_cap, .requests = 1, .holding = 2}},
    };
    const std::vector<std::pair<const char*, GateFacts>> not_waiting = {
        {"no cap learned", {.requests = 1}},
        {"below the cap", {.cap = below_cap, .requests = 1}},
        {"due to raise it", {.cap = raise, .requests = 1}},
        {"exclusive", {.exclusive = true, .cap = held_back, .requests = 1}},
    };
    for (const auto& [situation, facts] : waiting) EXPECT_TRUE(waits_at_cap(facts)) << situation;
    for (const auto& [situation, facts] : not_waiting) EXPECT_FALSE(waits_at_cap(facts)) << situation;
}

// One question to the cap: with this many open and perhaps a probe under way, at this time after the start. As the
// pool does, the attempt that a raise or a probe lets through is then started, unless the row says otherwise.
struct Ask {
    unsigned open;
    bool probe_under_way;
    Clock::duration after;
    ConnectionCap::Admission expected;
    bool started = true;
};

struct CapRow {
    const char* situation;
    std::function<void(ConnectionCap&)> before;  // the cap is 2 when it starts
    std::vector<Ask> asks;
};

// A request waits at the cap, and the probe past it, due or not, is refused.
void refuse_probe(ConnectionCap& cap, Clock::duration after) {
    cap.admit(2, false, kStart + after);
    cap.probe_started();
    cap.reset_successes();
    cap.learn_connection_cap(3);
    cap.probe_ended(false, kStart + after);
}

TEST(ConnectionCap, SlowsAttemptsDownButNeverShutsThemOut) {
    const auto nothing = [](ConnectionCap&) {};
    const std::vector<CapRow> rows = {
        {"below the cap", nothing, {{1, false, 0s, below_cap}, {1, false, 1h, below_cap}}},
        {"the first probe half a second after the first wait",
         nothing,
         {{2, false, 0s, held_back}, {2, false, 499ms, held_back}, {2, false, 500ms, beyond_cap}}},
        {"one probe at a time", nothing, {{2, false, 0s, held_back}, {2, true, 1s, held_back}}},
        {"a wait that ended starts afresh",
         [](ConnectionCap& cap) {
             cap.admit(2, false, kStart);
             cap.end_wait();  // the request was served or went
         },
         {{2, false, 600ms, held_back}, {2, false, 1100ms, beyond_cap}}},
        {"after a quiet time a new wait sees its first probe at half a second, however many were refused before",
         [](ConnectionCap& cap) {
             for (int refused = 0; refused < 8; ++refused) refuse_probe(cap, 0s);
             cap.end_wait();
         },
         {{2, false, 10min, held_back}, {2, false, 10min + 499ms, held_back}, {2, false, 10min + 500ms, beyond_cap}}},
        {"a request let through below the cap does not end the wait, whose spacing goes on doubling",
         [](ConnectionCap& cap) {
             refuse_probe(cap, 500ms);
             refuse_probe(cap, 1500ms);
             cap.admit(1, false, kStart + 2s);  // a connection closed, and one of the waiting requests takes its place
         },
         {{2, false, 3499ms, held_back}, {2, false, 3500ms, beyond_cap}}},
        {"the refusal of an ended wait's probe leaves the next wait alone",
         [](ConnectionCap& cap) {
             cap.admit(2, false, kStart);
             cap.admit(2, false, kStart + 500ms);
             cap.probe_started();
             cap.end_wait();
             cap.admit(3, true, kStart + 1s);  // another request comes to wait
             cap.probe_ended(false, kStart + 1200ms);
         },
         {{2, false, 1499ms, held_back}, {2, false, 1500ms, beyond_cap}}},
        {"a refused probe keeps the cap and doubles the spacing",
         [](ConnectionCap& cap) {
             cap.admit(2, false, kStart);
             refuse_probe(cap, 500ms);
         },
         {{2, false, 1499ms, held_back}, {2, false, 1500ms, beyond_cap}, {1, false, 1500ms, below_cap}}},
        {"the spacing grows to 16 s at most",
         [](ConnectionCap& cap) {
             for (int refused = 0; refused < 8; ++refused) refuse_probe(cap, 0s);
         },
         {{2, false, 16s - 1ms, held_back}, {2, false, 16s, beyond_cap}}},
        {"a successful probe raises the cap, and the spacing starts again",
         [](ConnectionCap& cap) {
             for (int refused = 0; refused < 3; ++refused) refuse_probe(cap, 0s);
             cap.probe_started();
             cap.count_success(3);
             cap.probe_ended(true, kStart);
         },
         {{3, false, 0s, raise}, {3, false, 0s, held_back}, {3, false, 500ms, beyond_cap}}},
        {"successes at the cap raise it without a probe",
         [](ConnectionCap& cap) { cap.count_success(1); },
         {{2, false, 0s, raise}, {3, false, 0s, held_back}}},
        {"a raise or a probe stays due until its attempt starts",
         [](ConnectionCap& cap) { cap.count_success(1); },
         {{2, false, 0s, raise, false},
          {2, false, 0s, raise},
          {3, false, 0s, held_back},
          {3, false, 500ms, beyond_cap, false},
          {3, false, 750ms, beyond_cap},
          {3, true, 1s, held_back}}},
    };
    for (const CapRow& row : rows) {
        ConnectionCap cap;
        cap.learn_connection_cap(3);
        row.before(cap);
        for (const Ask& ask : row.asks) {
            const auto admission = cap.admit(ask.open, ask.probe_under_way, kStart + ask.after);
            EXPECT_EQ(admission, ask.expected)
                << row.situation << ", " << ask.open << " open after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(ask.after).count() << " ms";
            if (ask.started && admission == raise) cap.raise();
            if (ask.started && admission == beyond_cap) cap.probe_started();
        }
    }
}

}  // namespace
}  // namespace drovel
