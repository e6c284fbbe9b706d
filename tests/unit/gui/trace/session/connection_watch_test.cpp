// The connections through the VPN as the recorder reports them every five seconds, the watched one among them, and
// the engine's own flows to the server.
#include "gui/trace/session/logic/connection_watch.h"
#include "tests/unit/gui/trace/session/fake_world.h"

namespace trace::test {
namespace {

struct flow {
    std::string id;
    std::string program = "C:\\Apps\\app.exe";
    bool counts_known = true;
};

class ConnectionWatch : public testing::Test {
protected:
    ConnectionWatch() {
        state_.connection = connected("openvpn", "203.0.113.5:1194");
        state_.servers = {{"s1", "203.0.113.5", "203.0.113.5", ip("203.0.113.5"), 1194}};
    }

    // One five-second pass: these flows are open, and those in `receiving` got more bytes.
    Lines pass(const std::vector<flow>& open, const std::set<std::string>& receiving) {
        recorder_lines report{.state_updated = true, .run = 1};
        for (const flow& one : open) {
            uint64_t& received = received_[one.id];
            if (receiving.contains(one.id)) received += 100;
            report.lines.push_back(common::join(
                std::vector<std::string>{"C", one.id, one.id + ".exe tcp 192.0.2.9 port 443", "tcp", "192.0.2.9", "443",
                                         "", std::to_string(received), "10", "192.0.2.9:443", one.program, "", "", "",
                                         one.counts_known ? "1" : "0"},
                "\t"));
        }
        world_.followers.recorder = report;
        world_.out.take();
        watch_.watch_connections();
        world_.out.seconds += 5;
        return world_.out.take();
    }
    Lines passes(int count, const std::vector<flow>& open, const std::set<std::string>& receiving) {
        Lines lines;
        for (int index = 0; index < count; ++index) std::ranges::move(pass(open, receiving), std::back_inserter(lines));
        return lines;
    }
    Lines set_focus(const std::string& focus) {
        world_.system.focus = focus;
        watch_.note_attention_focus();
        return world_.out.take();
    }

    fake_world world_;
    session_state state_;
    probe_streams streams_{world_.world(), state_};
    connection_watch watch_{world_.world(), state_, streams_};
    std::map<std::string, uint64_t> received_;
};

TEST_F(ConnectionWatch, NamesALongLivedConnectionOnceAndThenCountsItsTraffic) {
    const flow a{"a"};
    EXPECT_EQ(lines_with(passes(6, {a}, {"a"}), "long-lived"), Lines{}) << "25 s are not long";
    const Lines named = pass({a}, {"a"});
    EXPECT_TRUE(
        has_line_with(named, "# long-lived connection through the VPN: a.exe tcp 192.0.2.9 port 443, open since"));
    EXPECT_TRUE(has_line_with(named,
                              "# watched connection: a.exe tcp 192.0.2.9 port 443 (the busiest long-lived "
                              "connection)"));
    EXPECT_EQ(world_.probes.pings.at("rp").target, ip("192.0.2.9")) << "OpenVPN carries pings to the far end";
    EXPECT_TRUE(has_line_with(pass({a}, {}), "# traffic: a.exe tcp 192.0.2.9 port 443 in +0 B out +0 B"));
}

TEST_F(ConnectionWatch, NeverWatchesAConnectionWhoseCountsAreUnknown) {
    const Lines lines = passes(10, {{"a", "C:\\a.exe", false}}, {"a"});
    EXPECT_TRUE(has_line_with(lines, "long-lived connection through the VPN: a.exe"));
    EXPECT_EQ(lines_with(lines, "watched connection"), Lines{});
    EXPECT_EQ(lines_with(lines, "traffic:"), Lines{});
    pass({}, {});
    const Lines ended = pass({}, {});  // missing from two passes
    EXPECT_TRUE(has_line_with(ended, "# connection ended: a.exe tcp 192.0.2.9 port 443, after 55 s"));
    EXPECT_EQ(lines_with(ended, "last data"), Lines{});
}

TEST_F(ConnectionWatch, MovesTheWatchOnlyToAConnectionThatLeadsByThreeReceivingPasses) {
    const flow a{"a"};
    const flow b{"b"};
    passes(7, {a, b}, {"a"});
    ASSERT_EQ(state_.watched.key, "g1.a");
    const Lines followed = passes(8, {a, b}, {"b"});  // b's 8 against a's 6: still a
    EXPECT_EQ(state_.watched.key, "g1.a");
    EXPECT_EQ(lines_with(followed, "receiving again"), Lines{});
    EXPECT_EQ(lines_with(followed, "a.exe tcp 192.0.2.9 port 443 received nothing for ").size(), 1U);
    EXPECT_TRUE(has_line_with(followed, "! diagnosis so far: "));

    const Lines moved = pass({a, b}, {"b"});
    EXPECT_EQ(state_.watched.key, "g1.b");
    EXPECT_TRUE(has_line_with(moved,
                              "# watched connection: b.exe tcp 192.0.2.9 port 443 (the busiest long-lived "
                              "connection)"));
    const Lines again = pass({a, b}, {"a"});
    EXPECT_TRUE(has_line_with(again, "! a.exe tcp 192.0.2.9 port 443 receiving again after 50 s")) << "a stalled";
}

TEST_F(ConnectionWatch, TakesTheFirstKeyAmongEquals) {
    passes(7, {{"b"}, {"a"}}, {"a", "b"});
    EXPECT_EQ(state_.watched.key, "g1.a");
}

TEST_F(ConnectionWatch, WatchesOnlyTheAttentionFocussPrograms) {
    EXPECT_TRUE(has_line_with(set_focus(""), "# attention focus: the app with the busiest connections"));
    const flow browser{"browser", "C:\\Apps\\browser.exe"};
    const flow game{"game", "d:\\games\\pong\\pong.exe"};
    passes(7, {browser, game}, {"browser", "game"});
    ASSERT_EQ(state_.watched.key, "g1.browser");

    const Lines focussed = set_focus("D:/Games/");
    EXPECT_TRUE(has_line_with(focussed,
                              "# attention focus: Games/ (D:/Games/): its busiest long-lived connection "
                              "through the VPN is the watched one"));
    EXPECT_TRUE(has_line_with(focussed,
                              "# watched connection: game.exe tcp 192.0.2.9 port 443 (the busiest "
                              "long-lived connection of the attention focus)"));
    EXPECT_EQ(state_.watched.key, "g1.game");
    EXPECT_EQ(set_focus("D:/Games/"), Lines{}) << "an unchanged focus is noted once";

    EXPECT_TRUE(has_line_with(set_focus("C:\\"), "# watched connection: browser.exe"))
        << "a drive's root holds all its programs";

    const Lines elsewhere = set_focus("E:\\Tools\\tool.exe");
    EXPECT_TRUE(has_line_with(elsewhere,
                              "# watched connection: none (browser.exe tcp 192.0.2.9 port 443 is not the "
                              "attention focus's, and the focus has no long-lived connection through the "
                              "VPN yet)"));
    EXPECT_FALSE(state_.watched);
    EXPECT_FALSE(world_.probes.pings.contains("rp"));
}

TEST_F(ConnectionWatch, NotesTheEnginesFlowsToEachServerAddress) {
    world_.system.sample = state_sample{.snapshot = state_.connection, .vpn_totals = {5000, 1200}};
    world_.system.segments = 7;
    const Lines first = pass({}, {});
    EXPECT_TRUE(has_line_with(first, "TCP statistics: off: the VPN helper did not turn them on"));
    EXPECT_TRUE(has_line_with(first, "# flows: VPN in +0 B, out +0 B, retransmitted +0 (all TCP of Windows)"));

    world_.system.sample->vpn_totals = {10000, 2400};
    world_.system.sample->tcp_stats = tcp_stats_state::partly;
    world_.system.sample->tcp_stats_failures = 2;
    world_.system.segments = 10;
    const Lines second = pass({}, {});
    EXPECT_TRUE(has_line_with(second,
                              "# TCP statistics: on, but the VPN helper could not turn them on for 2 "
                              "connection(s) (security software or a policy can block that)"));
    EXPECT_TRUE(has_line_with(second, "# flows: VPN in +5000 B, out +1200 B, retransmitted +3 (all TCP of Windows)"));

    world_.system.sockets = {{"203.0.113.5", 50000, 9, byte_counts{1200, 800}, 512, 3, 45},
                             {"203.0.113.5", 50001, 9, std::nullopt}};
    pass({}, {});
    world_.system.sockets[0].totals = byte_counts{2400, 1600};
    world_.system.sample->vpn_totals = {10000 + 1200, 2400};
    EXPECT_TRUE(has_line_with(pass({}, {}),
                              "# flows: s1 2 conn, in +1200 B, out +800 B, 512 B unacknowledged, "
                              "retransmitting (backoff 3), rtt 45 ms"));
}

TEST_F(ConnectionWatch, CountsNoRetransmissionsSinceBootWhenTheFirstCountIsUnknown) {
    world_.system.sample = state_sample{.snapshot = state_.connection, .vpn_totals = {5000, 1200}};
    world_.system.segments = std::nullopt;  // the table has not been read yet
    EXPECT_TRUE(has_line_with(pass({}, {}), "retransmitted +0 (all TCP of Windows)"));
    world_.system.segments = 900'000;
    EXPECT_TRUE(has_line_with(pass({}, {}), "retransmitted +0 (all TCP of Windows)"));
    world_.system.segments = 900'004;
    EXPECT_TRUE(has_line_with(pass({}, {}), "retransmitted +4 (all TCP of Windows)"));
}

}  // namespace
}  // namespace trace::test
