// The loop's schedule, the ping streams it keeps, and the one-shot probes it starts.
#include "gui/trace/session/logic/session_loop.h"
#include "gui/trace/session/logic/one_shot_probes.h"
#include "gui/trace/session/logic/probe_labels.h"
#include "gui/trace/session/logic/tick_pacing.h"
#include "tests/unit/gui/trace/session/fake_world.h"

namespace trace::test {
namespace {

class SessionLoop : public testing::Test {
protected:
    void start(const connection_snapshot& connection, bool simple_probing = false) {
        world_.system.sample = state_sample{.snapshot = connection};
        loop_.emplace(world_.world(), simple_probing);
        loop_->start();
    }
    Lines tick(double seconds = 1) {
        world_.out.take();
        loop_->tick();
        world_.out.seconds += seconds;
        return world_.out.take();
    }

    fake_world world_;
    std::optional<session_loop> loop_;
};

TEST_F(SessionLoop, NotesAGapOnlyWhenTheWallClockLeapsForward) {
    start(connection_snapshot{});
    EXPECT_EQ(lines_with(tick(16.9), "no results"), Lines{}) << "the first tick has nothing to compare with";
    EXPECT_TRUE(has_line_with(tick(-3600), "12:00:00.000 # no results for 16 s (the computer slept?)"));
    EXPECT_EQ(lines_with(tick(15), "no results"), Lines{}) << "a clock set back is no gap";
    EXPECT_EQ(lines_with(tick(), "no results"), Lines{}) << "15 s are no gap either";
}

TEST_F(SessionLoop, WritesTheWifiEveryMinuteAndTheSummaryFromTheSecondMinuteOn) {
    world_.system.wifi_text = "SSID: home, Signal: -61 dBm";
    start(connected("shadowsocks", "203.0.113.5:443"));
    Lines first = tick();
    EXPECT_TRUE(has_line_with(first, "12:00:00.000 # wifi: SSID: home, Signal: -61 dBm"));
    EXPECT_EQ(lines_with(first, "# minute "), Lines{});

    Lines minute;
    for (int second = 1; second < 50; ++second) std::ranges::move(tick(), std::back_inserter(minute));
    ASSERT_EQ(lines_with(minute, "# minute ").size(), 1U);
    EXPECT_TRUE(has_line_with(minute, ": srv 100% lost"));
    EXPECT_EQ(lines_with(minute, "# wifi: ").size(), 1U);
}

TEST_F(SessionLoop, PingsEveryTargetFromTheUplinkWithTheirFirstPingsSpreadOverASecond) {
    world_.system.uplink_now.gateway.clear();
    start(connected("shadowsocks", "203.0.113.5:443,198.51.100.7:443"));
    const std::vector<std::string> names{"s1", "s2", "cn", "intl"};
    EXPECT_EQ(world_.probes.ping_starts, names);
    for (size_t index = 0; index < names.size(); ++index) {
        const ping_order& order = world_.probes.pings.at(names[index]);
        EXPECT_DOUBLE_EQ(order.first_delay, index / 4.0) << names[index];
        EXPECT_EQ(order.interval, 1) << names[index];
        EXPECT_EQ(order.source, ip("192.168.1.20")) << names[index];
    }

    for (int second = 0; second < 21; ++second) tick();
    EXPECT_EQ(world_.probes.ping_starts.size(), names.size()) << "nothing changed, so nothing restarts";
    world_.system.uplink_now.gateway = "192.168.1.1";
    for (int second = 0; second < 10; ++second) tick();
    EXPECT_EQ(world_.probes.ping_starts.size(), 2 * names.size() + 1) << "a new router restarts them all";
}

TEST_F(SessionLoop, SimpleProbingPingsTheFollowedServerEverySecondAndTheOthersEveryFive) {
    start(connected("shadowsocks", "203.0.113.5:443,198.51.100.7:443,192.0.2.4:443"), true);
    const std::map<std::string, double> intervals{{"gw", 1}, {"s1", 1}, {"s2", 5}, {"s3", 5}, {"cn", 1}, {"intl", 1}};
    for (const auto& [name, interval] : intervals) EXPECT_EQ(world_.probes.pings.at(name).interval, interval) << name;
}

TEST_F(SessionLoop, GivesTheRecorderEveryListenerAndTheTunnel) {
    connection_snapshot connection = connected("shadowsocks", "203.0.113.5:443");
    connection.listeners = {{"127.0.0.1", 16005}, {"127.0.0.1", 16006}, {"::1", 16005}};
    world_.system.tunnel_now = {.via_tunnel = true, .adapter_name = "lumrel", .ipv4 = "10.8.0.2"};
    start(connection);
    ASSERT_TRUE(world_.followers.recording);
    EXPECT_EQ(world_.followers.recording->server_endpoints.size(), 3U) << "two listeners on one host are two";
    EXPECT_EQ(world_.followers.recording->tunnel_adapter, "lumrel");
}

TEST_F(SessionLoop, StartsTheTunnelProbeOnlyForAConnectionThatCanAnswerIt) {
    connection_snapshot unchecked = connected("shadowsocks", "203.0.113.5:443");
    unchecked.reachability_check = false;
    const struct {
        connection_snapshot connection;
        bool probed;
    } cases[] = {{connected("shadowsocks", "203.0.113.5:443"), true},
                 {unchecked, false},
                 {connection_snapshot{.state = "connecting", .name = "Amsterdam", .type = "xray"}, false}};
    for (const auto& [connection, probed] : cases) {
        start(connection);
        EXPECT_EQ(world_.probes.tunnel_proxy.has_value(), probed) << connection.state << connection.reachability_check;
        EXPECT_EQ(lines_with(tick(), " tun=").size(), 1U);
    }
}

TEST_F(SessionLoop, RestartsATunnelProbeThatEnded) {
    start(connected("shadowsocks", "203.0.113.5:443"));
    world_.probes.tunnel_proxy.reset();
    Lines lines;
    for (int second = 0; second < 10; ++second) std::ranges::move(tick(), std::back_inserter(lines));
    EXPECT_TRUE(has_line_with(lines, "# restarting the tun probe"));
    EXPECT_TRUE(world_.probes.tunnel_proxy);
}

TEST_F(SessionLoop, AdoptsAChangedConnectionOnAnEvenTick) {
    start(connection_snapshot{});
    tick();
    world_.system.sample = state_sample{.snapshot = connected("shadowsocks", "203.0.113.5:443")};
    EXPECT_EQ(lines_with(tick(), "connection: "), Lines{});
    const Lines lines = tick();
    EXPECT_TRUE(has_line_with(lines, "# connection: \"Amsterdam\" shadowsocks connected, through socks5h://"));
    EXPECT_TRUE(has_line_with(lines, " s1=")) << "the result line of the same tick pings the new server";
}

// Start the once-probes of the slot that begins at tick `tick`.
struct once_probes {
    fake_probes probes;
    size_t awaited = 0;

    once_probes(const session_state& state, int tick) { awaited = start_once_probes(probes, state, tick); }
};

session_state connected_state(const connection_snapshot& connection, size_t servers, bool simple = false,
                              size_t followed = 0) {
    session_state state{.simple_probing = simple, .connection = connection, .followed_server = followed};
    state.uplink = {.ipv4 = "192.168.1.20", .if_index = 12};
    for (size_t index = 0; index < servers; ++index) {
        const std::string address = "192.0.2." + std::to_string(index + 1);
        state.servers.push_back({label::server(index), address, address, ip(address), 443});
    }
    return state;
}

TEST(OnceProbes, ConnectToEachServerAddressUnlessItsTransportIsUdp) {
    connection_snapshot unchecked = connected("shadowsocks", "");
    unchecked.reachability_check = false;
    connection_snapshot mkcp = connected("xray", "");
    mkcp.outbounds = "proxy: vmess mkcp+none 192.0.2.1:443";
    connection_snapshot openvpn_tcp = connected("openvpn", "");
    openvpn_tcp.outbounds = "openvpn tcp";
    const struct {
        connection_snapshot connection;
        std::vector<std::string> started;
    } cases[] = {
        {connected("shadowsocks", ""), {"new", "c1", "c2"}},
        {unchecked, {"c1", "c2"}},
        {connection_snapshot{.state = "connecting", .type = "xray"}, {"c1", "c2"}},
        {mkcp, {"new"}},
        {connected("openvpn", ""), {"new"}},
        {openvpn_tcp, {"new", "c1", "c2"}},
    };
    for (const auto& [connection, started] : cases) {
        const once_probes slot(connected_state(connection, 2), 0);
        EXPECT_EQ(slot.probes.one_shots, started) << connection.type << " " << connection.outbounds;
        EXPECT_EQ(slot.awaited, started.size() - (started[0] == "new"));
    }
}

TEST(OnceProbes, SpreadTheConnectsOverTheSlotFromTheUplink) {
    const once_probes slot(connected_state(connected("shadowsocks", ""), 8), 0);
    const connect_order& first = slot.probes.connects.at("c1");
    EXPECT_EQ(first.source, ip("192.168.1.20"));
    EXPECT_EQ(first.interface_index, 12U);
    EXPECT_EQ(first.port, 443);
    EXPECT_DOUBLE_EQ(first.delay, 1);
    EXPECT_DOUBLE_EQ(slot.probes.connects.at("c2").delay, 1.75);
    EXPECT_DOUBLE_EQ(slot.probes.connects.at("c8").delay, 6.25);
}

TEST(OnceProbes, SimpleProbingConnectsToTheFollowedServerInEverySlotAndToEachOtherOnceAMinute) {
    std::map<std::string, int> connects;
    for (int tick = 0; tick < 60; tick += kTicksPerSlot) {
        const once_probes slot(connected_state(connected("shadowsocks", ""), 4, true, 2), tick);
        EXPECT_DOUBLE_EQ(slot.probes.connects.at("c3").delay, 1);
        for (const auto& [name, order] : slot.probes.connects) {
            ++connects[name];
            if (name != "c3") {
                EXPECT_DOUBLE_EQ(order.delay, 3) << name;
            }
        }
        EXPECT_EQ(common::contains(common::join(slot.probes.one_shots, " "), "new"), tick % 30 == 0) << tick;
    }
    EXPECT_EQ(connects, (std::map<std::string, int>{{"c1", 1}, {"c2", 1}, {"c3", 6}, {"c4", 1}}));
}

TEST(RemoteProbes, ReachTheWatchedConnectionsFarEndThroughTheVpn) {
    connection_snapshot unlistened = connected("xray", "");
    unlistened.listener = {};
    const struct {
        connection_snapshot connection;
        std::string protocol;
        std::vector<std::string> started;
        int notes;
    } cases[] = {
        {connected("openvpn", ""), "tcp", {"rc"}, 0},
        {connected("openvpn", ""), "udp", {}, 0},
        {connected("xray", ""), "tcp", {"rc"}, 0},
        {unlistened, "tcp", {}, 0},
        {connected("xray", ""), "udp", {}, 1},
        {connection_snapshot{.state = "connecting", .type = "xray"}, "tcp", {}, 0},
    };
    for (const auto& [connection, protocol, started, notes] : cases) {
        fake_world world;
        session_state state = connected_state(connection, 1);
        state.watched = {.key = "g1.1", .identity = {.protocol = protocol, .remote = {"192.0.2.9", 8443}}};
        for (int round = 0; round < 2; ++round) start_remote_probes(world.world(), state);
        EXPECT_EQ(world.probes.one_shots, (started.empty() ? started : std::vector<std::string>{"rc", "rc"}))
            << connection.type << " " << protocol;
        EXPECT_EQ(lines_with(world.out.lines, "uses UDP").size(), static_cast<size_t>(notes)) << "once for each";
        if (connection.is_openvpn() && !started.empty()) {
            EXPECT_FALSE(world.probes.connects.at("rc").source) << "the routes take it through the tunnel";
            EXPECT_EQ(world.probes.connects.at("rc").port, 8443);
        }
    }
}

TEST(TickPacing, RestsForWhatIsLeftOfTheSecondOnTheSteadyClock) {
    using std::chrono::milliseconds;
    const struct {
        double took_ms;
        milliseconds rest;
    } cases[] = {{0, milliseconds(1000)},
                 {12.6, milliseconds(987)},
                 {999.5, milliseconds(0)},
                 {1000, milliseconds(0)},
                 {4000, milliseconds(0)}};
    for (const auto& [took_ms, rest] : cases) {
        EXPECT_EQ(rest_after_tick(86'400'000, 86'400'000 + took_ms), rest) << took_ms;
    }
}

}  // namespace
}  // namespace trace::test
