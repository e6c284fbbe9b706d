// The rules that take too long to wait for in a running program.
#include "proxy/base/connection_lines.h"
#include "proxy/dns/cache.h"
#include "proxy/dns/health.h"
#include "proxy/inbound/auth_failures.h"
#include "proxy/inbound/exhaustion_episodes.h"
#include "proxy/upstream/connection_cap.h"
#include "proxy/upstream/fail_list.h"
#include "tests/unit/proxy/captured_log.h"

namespace drovel {
namespace {

using namespace std::chrono_literals;

const Clock::time_point kStart = Clock::now();
const SocketAddress kServer{*IpAddress::parse("192.0.2.1"), 443};

TEST(FailList, ProbesEverLessOftenUntilTheEntryExpires) {
    const CapturedLog log(LOG_INTERMEDIATE);
    FailList list;
    list.mark_unreachable(kServer, {20s, true}, kStart);
    std::vector<int> probed;
    for (int second = 0; list.contains(kServer, kStart + second * 1s); ++second) {
        if (!list.take_probe(kServer, kStart + second * 1s)) continue;
        probed.push_back(second);
        list.mark_unreachable(kServer, {20s, true, true}, kStart + second * 1s);
    }
    EXPECT_EQ(probed, (std::vector{1, 3, 7, 15}));
    EXPECT_TRUE(log.holds("Still unreachable: 192.0.2.1:443, next probe in 16 s (5 failures)"));

    list.mark_unreachable(kServer, {0s, true}, kStart);
    EXPECT_FALSE(list.contains(kServer, kStart));
}

TEST(FailList, WantsTwoSuccessesInARow) {
    FailList list;
    for (int round = 0; round < 2; ++round) {
        list.mark_unreachable(kServer, {300s}, kStart);
        list.mark_reached(kServer, kStart);
        EXPECT_TRUE(list.take_probe(kServer, kStart));
    }
    list.mark_reached(kServer, kStart);
    EXPECT_FALSE(list.contains(kServer, kStart));
}

TEST(ConnectionCap, IsTriedHigherAfterEverMoreSuccesses) {
    using enum ConnectionCap::Admission;
    ConnectionCap cap;
    cap.learn_connection_cap(4);
    for (const int needed : {1, 2, 4}) {
        for (int success = 0; success < needed; ++success) {
            EXPECT_EQ(cap.admit(2, false, kStart), below_cap);
            EXPECT_EQ(cap.admit(3, false, kStart), held_back);
            cap.count_success(2);
        }
        EXPECT_EQ(cap.admit(3, false, kStart), raise);
        cap.raise();
        cap.learn_connection_cap(5);  // more than the raised cap were open
        cap.learn_connection_cap(4);
    }
}

TEST(NameServerHealth, RestsSilentServersAndThenLetsOneProbeThrough) {
    using enum NameServerHealth::Permission;
    const CapturedLog log(LOG_WARN);
    NameServerHealth health;
    for (const bool answered : {false, false, true, false, false, false}) {
        EXPECT_EQ(health.ask("a", kStart), granted);
        health.record("a", answered, false, kStart);
    }
    EXPECT_EQ(health.ask("a", kStart + 29s), refused);
    EXPECT_EQ(health.ask("a", kStart + 30s), as_probe);
    EXPECT_EQ(health.ask("a", kStart + 31s), refused);
    health.record("a", false, true, kStart + 32s);
    EXPECT_EQ(health.ask("a", kStart + 61s), refused);
    EXPECT_EQ(health.ask("a", kStart + 62s), as_probe);
    health.record("a", true, true, kStart + 62s);
    EXPECT_EQ(health.ask("a", kStart + 62s), granted);
    EXPECT_EQ(
        log.text(),
        "ERROR: Name server(s) 'a' did not answer 3 lookups in a row; lookups that need them fail at once for the "
        "next 30 s\r\nName server(s) 'a' answer again\r\n");
}

TEST(ResolverCache, ForgetsANameAfterItsFirstLifetime) {
    ResolverCache cache;
    cache.add("a", {kServer}, 300s, kStart);
    cache.add("a", {kServer}, 300s, kStart + 200s);
    cache.expire(kStart + 299s);
    EXPECT_TRUE(cache.find("a"));
    cache.expire(kStart + 300s);
    EXPECT_FALSE(cache.find("a"));
}

TEST(AuthFailures, LockOneAddressOutUntilAMinuteAfterItsFirst) {
    AuthFailures failures;
    for (int count = 0; count < 6; ++count) failures.record(kServer.ip, kStart + count * 10s);
    EXPECT_FALSE(failures.allow(kServer.ip, kStart + 60s));
    EXPECT_TRUE(failures.allow(loopback_address(false), kStart + 60s));
    EXPECT_TRUE(failures.allow(kServer.ip, kStart + 61s));
}

// A connection's failures write the first lines in full, then one each spacing with the count left out; lines that
// other programs read by their text get through a spent budget, a DNS time-out once a second.
TEST(ConnectionLines, ThinALocalProgramsFailuresButNotWhatOtherProgramsRead) {
    const std::string lookup = "Lookup of host 'a' failed: Domain name not found";
    const std::string timeout = "Lookup of host 'a' failed: Timeout while contacting DNS servers";
    ConnectionLines budget;
    const auto spend = [&](Clock::time_point now) {
        uint64_t admitted = 0;
        while (budget.admit(lookup, now)) ++admitted;
        return admitted;
    };
    EXPECT_EQ(spend(kStart), ConnectionLines::kLinesInFull);
    EXPECT_EQ(budget.admit(lookup, kStart), std::nullopt);
    EXPECT_EQ(budget.admit("Cannot send UDP traffic on SOCKS5 without bound address", kStart), "");
    EXPECT_EQ(budget.admit(timeout, kStart), "");
    EXPECT_EQ(budget.admit(timeout, kStart + 10ms), std::nullopt);  // within a second of the last
    EXPECT_EQ(budget.admit(lookup, kStart + ConnectionLines::kSpacing),
              " (thinned: 3 line(s) about connections' failures left out before this one)");
    EXPECT_EQ(spend(kStart + 1s), (1s - ConnectionLines::kSpacing) / ConnectionLines::kSpacing);
    EXPECT_EQ(budget.admit(timeout, kStart + 1s), "");
}

// An episode out of sockets writes a line when it begins and one when it ends; within 10 s of the last line the
// episodes go untold, and the next pair counts them.
TEST(ExhaustionEpisodes, TellAPairInTenSecondsAtMost) {
    struct Event {
        Clock::duration time;
        bool accepted;
    };
    const auto failed = [](Clock::duration time) { return Event{time, false}; };
    const auto accepted = [](Clock::duration time) { return Event{time, true}; };
    std::vector<Event> lasting = {failed(0s), accepted(250ms)};
    for (Clock::duration time = 1s; time <= 10250ms; time += 250ms) lasting.push_back(failed(time));
    lasting.push_back(accepted(11s));

    using Lines = std::vector<std::string>;
    const std::pair<std::vector<Event>, Lines> cases[] = {
        {{accepted(0s), failed(0s), failed(250ms), failed(500ms), accepted(750ms), accepted(1s)},
         {"begins, 0 untold with 0", "ends after 3 in 750 ms"}},
        {{failed(0s), accepted(250ms), failed(500ms), accepted(750ms), failed(1s), failed(1250ms), accepted(1500ms),
          failed(10250ms), accepted(10500ms)},
         {"begins, 0 untold with 0", "ends after 1 in 250 ms", "begins, 2 untold with 3", "ends after 1 in 250 ms"}},
        // One that goes on is told once 10 s have passed since the last line.
        {lasting,
         {"begins, 0 untold with 0", "ends after 1 in 250 ms", "begins, 0 untold with 0", "ends after 38 in 10000 ms"}},
    };
    for (const auto& [events, wanted] : cases) {
        ExhaustionEpisodes episodes;
        Lines lines;
        for (const auto& [time, is_accept] : events) {
            if (!is_accept) {
                if (const auto untold = episodes.failed(kStart + time)) {
                    lines.push_back(common::format("begins, %d untold with %d", static_cast<int>(untold->episodes),
                                                   static_cast<int>(untold->failed_accepts)));
                }
            } else if (const auto ended = episodes.accepted(kStart + time)) {
                lines.push_back(common::format("ends after %d in %d ms", static_cast<int>(ended->failed_accepts),
                                               static_cast<int>(ended->lasted / 1ms)));
            }
        }
        EXPECT_EQ(lines, wanted);
    }
}

}  // namespace
}  // namespace drovel
