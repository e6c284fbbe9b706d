// The per-second result line, the lines about targets that stop and start answering, and the minute's summary.
#include "gui/trace/session/logic/result_line.h"
#include "gui/trace/session/logic/one_shot_probes.h"
#include "gui/trace/session/logic/session_loop.h"
#include "gui/trace/text/scan.h"
#include "tests/unit/gui/trace/session/fake_world.h"

namespace trace::test {
namespace {

TEST(CombineProbeResults, TakesTheMeanOfTheTimesAndTellsFailureFromNothingNew) {
    const struct {
        std::vector<std::string> results;
        std::string combined;
    } cases[] = {
        {{"30", "40+"}, "35"}, {{"30", "-", "="}, "30"}, {{"-", "-"}, "-"}, {{"-", "="}, "="}, {{}, "="},
        {{"rst", "-"}, "="},   {{"2.5", "3.5"}, "3.0"},
    };
    for (const auto& [results, combined] : cases) {
        EXPECT_EQ(combine_probe_results(results), combined) << common::join(results, " ");
    }
}

TEST(AnsweringChanges, NamesTheThirdFailureInARowAndTheAnswerAfterIt) {
    const struct {
        std::string name;
        std::vector<std::string> values;  // one a second
        std::vector<std::string> texts;   // the second at which each came, then the text
    } cases[] = {
        {"intl",
         {"-", "-", "-", "=", "-", "5.1", "-"},
         {"2 intl T stopped answering", "5 intl T answering again after 5 s"}},
        {"intl", {"-", "-", "30", "-", "-", "30"}, {}},
        {"c1", {"rst", "rst", "rst", "35"}, {"2 c1 T refuses connections", "3 c1 T answering again after 3 s"}},
        {"conn", {"rst", "-", "rst"}, {"2 conn T refuses connections"}},
        {"srv", {"rst", "rst", "rst", "rst"}, {}},
        {"tun", {"-", "=", "=", "-", "-"}, {"4 tun T stopped answering"}},
        {"new", {"-", "-", "-", "128+"}, {"2 new T stopped answering", "3 new T answering again after 3 s"}},
    };
    for (const auto& [name, values, texts] : cases) {
        answering_changes changes;
        std::vector<std::string> written;
        for (size_t second = 0; second < values.size(); ++second) {
            const auto text = changes.track_answering(name, values[second], "T", static_cast<int64_t>(second));
            if (text) written.push_back(std::to_string(second) + " " + *text);
        }
        EXPECT_EQ(written, texts) << name << " " << common::join(values, " ");
    }
}

class MinuteSummary : public testing::Test {
protected:
    Lines summary() {
        out_.seconds += 60;
        tallies_.write_minute_summary(out_);
        return out_.take();
    }
    void router(int answered_in_5_ms, int answered_in_150_ms, int lost) {
        for (int count = 0; count < answered_in_5_ms; ++count) tallies_.count_router_result("5.0");
        for (int count = 0; count < answered_in_150_ms; ++count) tallies_.count_router_result("150");
        for (int count = 0; count < lost; ++count) tallies_.count_router_result("-");
        tallies_.count_router_result("=");
    }

    fake_writer out_;
    minute_tallies tallies_;
};

TEST_F(MinuteSummary, SumsUpEachLabelInTheOrderFirstCounted) {
    tallies_.count_progress("gw", {}, {.replies = 3, .lost = 1, .total_ms = 6, .last = "2.5"});
    for (const char* value : {"35", "rst", "=", "-", "45+"}) tallies_.count_minute_result("c1", value);
    for (const char* value : {"rst", "rst"}) tallies_.count_minute_result("c2", value);
    for (const char* value : {"-", "-", "rst"}) tallies_.count_minute_result("new", value);  // "rst" is no answer here

    const Lines lines = summary();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("# minute ")) << lines[0];
    EXPECT_TRUE(
        lines[0].ends_with(": gw 25% lost, avg 2.0 max 2.5; c1 25% lost, 25% refused, avg 40 max 45; c2 0% lost, 100% "
                           "refused; new 100% lost"))
        << lines[0];
    EXPECT_EQ(summary(), Lines{}) << "the tallies begin empty";
}

TEST_F(MinuteSummary, LateAnswersToTheLastMinuteDoNotMakeALossBelowNothing) {
    tallies_.count_progress("s1", {.replies = 5, .lost = 2}, {.replies = 8, .lost = 1, .total_ms = 90, .last = "30"});
    EXPECT_TRUE(has_line_with(summary(), ": s1 0% lost, avg 45 max 30"));
}

TEST_F(MinuteSummary, ComplainsAboutARouterThatLosesOrDawdles) {
    const struct {
        int fast, slow, lost;
        std::string complaint;  // empty for none
    } cases[] = {
        {4, 0, 1, ""},
        {8, 0, 2, "the router did not answer 20% of its pings (2 of 10)"},
        {0, 9, 0, ""},
        {85, 15, 0, "the router took 100 ms or more to answer 15% of the ones it answered (up to 150 ms)"},
        {86, 14, 0, ""},
        {0, 10, 2,
         "the router did not answer 16% of its pings (2 of 12) and took 100 ms or more to answer 100% of the "
         "ones it answered (up to 150 ms)"},
    };
    for (const auto& [fast, slow, lost, complaint] : cases) {
        router(fast, slow, lost);
        const Lines lines = lines_with(summary(), "local network in the minute ");
        if (complaint.empty()) {
            EXPECT_EQ(lines, Lines{}) << fast << " " << slow << " " << lost;
        } else {
            ASSERT_EQ(lines.size(), 1U) << fast << " " << slow << " " << lost;
            EXPECT_TRUE(lines[0].starts_with("12:00:00.000 # local network in the minute ")) << lines[0];
            EXPECT_TRUE(lines[0].ends_with(": " + complaint + ": the Wi-Fi (or the cable), or the router")) << lines[0];
        }
    }
}

// A connected session with two server addresses, stepped tick by tick.
class ResultLine : public testing::Test {
protected:
    ResultLine() {
        world_.system.sample = state_sample{.snapshot = connected("shadowsocks", "203.0.113.5:443,198.51.100.7:443")};
        loop_.start();
    }

    // Every stream answers in 20 ms and the tunnel in 36, unless the test says otherwise: a loss, or nothing new.
    Lines tick(const std::map<std::string, std::optional<double>>& echoes = {},
               const std::set<std::string>& silent = {}) {
        for (const auto& [name, order] : world_.probes.pings) {
            const auto echo = echoes.find(name);
            if (silent.contains(name)) continue;
            world_.probes.echo(name, echo == echoes.end() ? std::optional(20.0) : echo->second, world_.out.seconds);
        }
        probe_stats tunnel = world_.probes.tunnel.value_or(probe_stats{});
        tunnel.count_reply(36);
        tunnel.last = "36+";
        tunnel.updated_at = world_.out.seconds;
        world_.probes.tunnel = tunnel;

        world_.out.take();
        loop_.tick();
        ++ticks_;
        world_.out.seconds += 1;
        return world_.out.take();
    }
    static std::string result_line(const Lines& lines) {
        const Lines found = lines_with(lines, " intl=");
        return found.size() == 1 ? found[0] : "(not one result line)";
    }
    // Through the first tick of the next ten-second slot, which starts that slot's connects.
    void begin_slot() {
        do tick();
        while (ticks_ % kTicksPerSlot != 1);
    }

    fake_world world_;
    session_loop loop_{world_.world(), false};
    int ticks_ = 0;
};

TEST_F(ResultLine, ShowsEveryProbeInItsPlace) {
    tick();
    world_.probes.results = {{"new", "128+"}, {"c1", "35"}, {"c2", "rst"}};
    EXPECT_EQ(result_line(tick({{"gw", 1.8}, {"s2", std::nullopt}})),
              "12:00:00.000 gw=1.8 s1=20 s2=- srv=20 cn=20 intl=20 tun=36+ new=128+ c1=35 c2=rst conn=35");
}

TEST_F(ResultLine, CombinesTheSlotsConnectsIntoOneField) {
    const struct {
        std::string first, second, conn;
    } cases[] = {{"rst", "rst", "rst"}, {"rst", "", "rst"}, {"-", "-", "-"}, {"30", "-", "30"}, {"30", "40", "35"}};
    for (const auto& [first, second, conn] : cases) {
        begin_slot();
        world_.probes.results = {{"c1", first}};
        EXPECT_EQ(lines_with(tick(), " conn="), Lines{}) << "a result is still awaited";
        world_.probes.results = {{"c2", second}};
        EXPECT_TRUE(result_line(tick()).ends_with(" conn=" + conn)) << first << " " << second;
    }
}

TEST_F(ResultLine, PutsTheLinesAboutAnsweringRightAfterIt) {
    Lines lines;
    for (int second = 0; second < 3; ++second) lines = tick({{"intl", std::nullopt}, {"s2", std::nullopt}});
    ASSERT_EQ(lines.size(), 3U) << common::join(lines, "\n");
    EXPECT_TRUE(common::contains(lines[0], " s1=20 s2=- srv=20 cn=20 intl=- tun=36+")) << lines[0];
    EXPECT_EQ(lines[1], "12:00:00.000 # s2 198.51.100.7 stopped answering");  // one address of two is only context
    EXPECT_EQ(lines[2], "12:00:00.000 ! intl 1.1.1.1 stopped answering");
    for (int second = 0; second < 9; ++second) tick({{"intl", std::nullopt}});
    EXPECT_TRUE(has_line_with(tick(), "! intl 1.1.1.1 answering again after 12 s"));
}

TEST_F(ResultLine, ShowsAStreamThatFellSilentAsLostAfterTwoAndAHalfIntervals) {
    std::vector<std::string> values{std::string(*after(result_line(tick()), " intl="))};
    for (int second = 0; second < 3; ++second) {
        values.emplace_back(*after(result_line(tick({}, {"intl"})), " intl="));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"20 tun=36+", "= tun=36+", "= tun=36+", "- tun=36+"}));
}

TEST(ResultLineWithoutConnection, LeavesOutWhatThereIsNot) {
    fake_world world;
    world.system.sample = state_sample{};
    world.system.uplink_now.gateway.clear();
    session_loop loop(world.world(), false);
    loop.start();
    loop.tick();
    EXPECT_TRUE(has_line_with(world.out.take(), "12:00:00.000 cn== intl== tun=down"));
}

// The rc probe of a watched connection, which the loop starts only every 30 s.
TEST(RemoteConnectResult, ShowsTheSocksAnswersAndCountsOnlyThoseThatTellSomething) {
    fake_world world;
    session_state state{.connection = connected("xray", "203.0.113.5:443")};
    state.watched = {.key = "g1.1", .identity = {.protocol = "tcp", .remote = {"192.0.2.9", 443}}};
    probe_streams streams(world.world(), state);
    result_line results(world.world(), state, streams);

    const struct {
        std::string result, shown;
    } cases[] = {{"open", "rc=open"}, {"closed:", "rc=closed:"}, {"data:41", "rc=data:41"}, {"", "rc=-"}};
    for (const auto& [result, shown] : cases) {
        world.probes.results = {{"rc", result}};
        results.write_results_line();
        EXPECT_TRUE(has_line_with(world.out.take(), " " + shown)) << result;
    }
    world.out.seconds += 60;
    results.write_minute_summary();
    EXPECT_TRUE(has_line_with(world.out.take(), ": rc 66% lost, avg 41 max 41")) << "open counts for nothing";
}

}  // namespace
}  // namespace trace::test
