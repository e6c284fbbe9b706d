// What is noticed about a connection that is up, and about the clock.
#include "gui/connection/clock_watch.h"
#include "gui/connection/system_proxy_check.h"
#include "gui/helperclient/system_proxy.h"
#include "gui/runtime/time_text.h"
#include "tests/unit/gui/connection/dispatcher_fixture.h"

namespace test {
namespace {

using WatchTest = DispatcherTest;
using ClockWatchTest = RuntimeTest;

std::string repeated(const std::string& text, size_t times) {
    return common::join(std::vector(times, text), "");
}

TEST_F(WatchTest, ADeadEngineIsRestartedAndItsBytesCountOn) {
    settings_set_show_alert_upon_connection_failure(true);
    const NotificationCounter statistics(kConnectionStatisticsChanged);
    connect(ConnectionType::Shadowsocks);
    ASSERT_TRUE(in_time([&] { return connection->bytes_received() == 300 && statistics.count() > 1; }));

    helper->answer_once(HelperCommand::get_transferred, kError);
    EXPECT_TRUE(announced("2 3 4 6 7 2 3 4"));
    EXPECT_TRUE(in_time([&] { return connection->bytes_received() == 600 && connection->bytes_sent() == 40; }));
    EXPECT_EQ(dump_uploads, 1);

    ASSERT_EQ(alerts().size(), 1U);
    EXPECT_TRUE(alerts()[0].content.ends_with(L"Code V34A43"));
    alerts()[0].on_closed(/*verified=*/true);
    helper->answer_once(HelperCommand::get_transferred, kError);
    EXPECT_TRUE(announced("6 7 2 3 4"));
    EXPECT_EQ(alerts().size(), 1U);
}

TEST_F(WatchTest, ACancelledRestartLeavesNoBytesToTheNextConnection) {
    connect(ConnectionType::Shadowsocks);
    ASSERT_TRUE(in_time([&] { return connection->bytes_received() == 300; }));
    helper->take(HelperCommand::start_config);
    helper->answer_once(HelperCommand::start_config, kSilence);
    helper->answer_once(HelperCommand::get_transferred, kError);
    ASSERT_TRUE(announced("2 3 4 6 7 2 3"));
    const Frame restart = helper->take(HelperCommand::start_config);
    dispatcher->collect(connection, /*wait=*/false);
    helper->reply(restart, kError);
    ASSERT_TRUE(announced("9 10"));

    dispatcher->dispatch(connection);
    ASSERT_TRUE(announced("2 3 4"));
    EXPECT_TRUE(in_time([&] { return connection->bytes_received() == 300; }));
}

TEST_F(WatchTest, AHelperThatResetsOrGoesEndsTheRun) {
    connect(ConnectionType::Sirrow);
    helper->send_event(ipc::HelperEvent::reset_begin);
    ASSERT_TRUE(eventually([] { return log_contains("the VPN helper is resetting"); }));
    helper->send_event(ipc::HelperEvent::reset_end);
    EXPECT_TRUE(announced("2 3 4 6 7 2 3 4"));

    helper->hang_up();
    EXPECT_TRUE(announced("6 7 2 3 4"));
}

TEST_F(WatchTest, TheKillSwitchStaysAndForbidsAnotherStart) {
    settings_set_enable_haltmere(true);
    const NotificationCounter after_suspension(kConnectionKillswitchActiveAfterSuspension);
    const NotificationCounter after_failure(kConnectionKillswitchActiveAfterFailure);
    connect(ConnectionType::OpenVPN);
    commands();

    dispatcher->host_will_sleep();
    EXPECT_TRUE(announced("2 3 4 1 8"));
    EXPECT_EQ(commands(), "SET_LOG_LEVEL REVERT_DNS STOP_CONFIG REMOVE_CONFIG");
    EXPECT_TRUE(eventually([&] { return after_suspension.count() == 1; }));

    dispatcher->dispatch(connection);
    EXPECT_TRUE(announced("2 8"));
    EXPECT_EQ(commands(), "SET_LOG_LEVEL");
    EXPECT_TRUE(eventually([&] { return after_failure.count() == 1; }));
}

TEST_F(WatchTest, OpenVpnIsRestartedOnlyWhenItDoesNotRecoverFromAReset) {
    connect(ConnectionType::OpenVPN);
    append_text(engine_log, "Connection reset, restarting [0]\r\nPUSH: Received control message: 'PUSH_REPLY'\r\n");
    ASSERT_TRUE(eventually([] { return log_contains("openvpn: PUSH: Received control message: 'PUSH_REPLY'\n"); }));
    const NotificationCounter seconds(kConnectionStatisticsChanged);
    ASSERT_TRUE(eventually([&] { return seconds.count() > 1; }));
    ASSERT_TRUE(in_time([&] { return seconds.count() > 10; }));
    EXPECT_TRUE(announced("2 3 4"));

    append_text(engine_log, "Connection reset, restarting [0]\n");
    EXPECT_TRUE(announced("6 7 2 3 4"));
}

TEST_F(WatchTest, SirrowIsRestartedForItsRedirectorButNotForUnchangedNameServers) {
    connect(ConnectionType::Sirrow);
    append_text(engine_log, "Timeout while contacting DNS servers\nERROR: redirector failure\n");
    EXPECT_TRUE(announced("2 3 4 6 7 2 3 4"));
    EXPECT_TRUE(log_contains("Lost the connection s.c: the traffic redirector failed"));
}

TEST_F(WatchTest, XraysLogRevealsLoopsAndRejectionsWithoutFloodingOurs) {
    ipc::RemotesReply remotes;
    std::string_view("[2001:db8::5]:443,203.0.113.5:443").copy(remotes.list.bytes.data(), 40);
    helper->answer(HelperCommand::get_remotes, ok(remotes));
    settings_set_trace_connectivity(true);
    const NotificationCounter loops(kProxyLoopDetected);
    connect(ConnectionType::Xray);

    append_text(engine_log, repeated("from tcp:192.168.77.2:5000 accepted tcp:203.0.113.5:443 [socks -> proxy]\n", 6) +
                                repeated("[Info] proxy/vmess/outbound: failed to read header\n", 20) +
                                "[Warning] [lumrel-api] query\n[Warning] core: the end\n");
    ASSERT_TRUE(eventually([&] { return log_contains("xray: [Warning] core: the end") && loops.count() == 1; }));
    EXPECT_TRUE(log_contains("Clock: the VPN servers reject many connections"));
    for (const char* noise : {"accepted", "[Info]", "lumrel-api"}) EXPECT_FALSE(log_contains(noise)) << noise;
}

TEST(SystemProxyCheck, OnlyAnotherRouteIsAChange) {
    const auto proxy = [](const wchar_t* servers) { return ProxySettings{.server = servers, .flags = 2}; };
    const auto script = [](const wchar_t* url) { return ProxySettings{.flags = 4, .autoconfig_url = url}; };
    const ProxySettings applied = proxy(L"http=127.0.0.1:16005;https=127.0.0.1:16005");

    EXPECT_TRUE(route_alike(proxy(L"HTTPS=127.0.0.1:16005; http=127.0.0.1:16005"), applied));
    EXPECT_TRUE(route_alike(proxy(L"127.0.0.1:16005"), applied));
    EXPECT_FALSE(route_alike(proxy(L"http=127.0.0.1:16005;https=127.0.0.1:8080"), applied));
    EXPECT_FALSE(route_alike(proxy(L""), applied));
    EXPECT_FALSE(route_alike({.server = applied.server, .flags = 1}, applied));
    EXPECT_TRUE(route_alike(script(L"http://ours/"), script(L"http://ours/")));
    EXPECT_FALSE(route_alike(script(L"http://theirs/"), script(L"http://ours/")));
}

TEST_F(ClockWatchTest, AnnouncesAWrongClockOncePerSpell) {
    const NotificationCounter wrong(kClockWrong);
    const auto sample = [](std::chrono::minutes local_lead) {
        // A sample taken long ago, when the clocks differed by that much.
        constexpr int64_t kServerMs = 784'111'777'000;
        const int64_t now_ms = current_time_value() / 10'000;
        const int64_t age_ms = now_ms - kServerMs - local_lead / 1ms;
        note_server_date("Sun, 06 Nov 1994 08:49:37 GMT", "api", now_ms - age_ms, GetTickCount64() - age_ms);
    };
    int64_t offset = 0;

    sample(-90min);
    sample(-90min);
    note_server_date("yesterday", "api", 0, 0);
    handle_system_time_change();
    EXPECT_EQ(wrong.count(), 1);
    EXPECT_TRUE(log_contains("is 1 hour 30 minutes behind")) << log_text();
    EXPECT_TRUE(clock_offset_ms(offset) && offset < -89min / 1ms);

    sample(1min);
    note_certificate_clock_failure("a");
    note_certificate_clock_failure("a");
    EXPECT_EQ(wrong.count(), 1);
    note_certificate_clock_failure("b");
    EXPECT_EQ(wrong.count(), 2);
    EXPECT_FALSE(clock_offset_ms(offset));
    sample(0min);
}

}  // namespace
}  // namespace test
