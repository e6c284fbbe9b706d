#include "gui/trace/recording/engine_logs.h"

#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::Lines;

constexpr int kPort = 50000;
const std::string kDrovelClient = "[7] Client connected to service 'proxy' from 127.0.0.1:50000";
const std::string kXrayAccess =
    "2024/03/05 10:00:00 from tcp:127.0.0.1:50000 accepted tcp:example.org:443 [socks -> proxy]";
const std::string kXrayDetour =
    "2024/03/05 10:00:00 [Info] [42] app/dispatcher: taking detour [proxy] for [tcp:example.org:443]";

engine_logs logs_of(engine source, const Lines& lines) {
    engine_logs logs;
    for (const std::string& line : lines) logs.read_log_line(0, source, line);
    return logs;
}

std::string summary(const engine_view& view) {
    return view.label + "|" + view.note + "|" + view.end_text + (view.failed ? "|failed" : "") +
           (view.no_outcome_yet ? "|open" : "");
}

TEST(DrovelLog, TellsHowASessionWent) {
    const std::string remote =
        "Connected to remote endpoint 1.2.3.4:443 service 'proxy' (remote vpn.example:443, https)";
    const std::string direct = "Connected to remote endpoint 1.2.3.4:443 service 'proxy' (direct)";
    const std::pair<Lines, const char*> cases[] = {
        {{"Accessing 'a:443': through VPN (matched rule 'x')"},
         "drovel proxy: through the VPN (matched rule 'x')|||open"},
        {{"(s=2 c=1) Accessing 'a:443': through VPN", remote}, "drovel proxy: through the VPN via 1.2.3.4:443||"},
        {{"Accessing 'a:443': directly", direct}, "drovel proxy: directly||"},
        {{direct}, "drovel proxy: direct||"},
        {{"Dropping traffic to 'a:443' (matched rule 'ads')"}, "drovel proxy: dropped (matched rule 'ads')||"},
        {{"ERROR: Cannot send UDP traffic"},
         "drovel proxy: UDP is not carried|drovel: Cannot send UDP traffic||failed"},
        {{"Session deleted after 12 ms, sent 517 bytes, received 0 bytes [3 left]"},
         "drovel proxy||drovel after 12 ms, sent 517 bytes, received 0 bytes|failed"},
        {{"Session deleted after 12 ms, sent 0 bytes, received 0 bytes"},
         "drovel proxy||drovel after 12 ms, sent 0 bytes, received 0 bytes"},
    };
    for (const auto& [messages, expected] : cases) {
        engine_logs logs = logs_of(engine::drovel, {kDrovelClient});
        for (const std::string& message : messages) logs.read_log_line(0, engine::drovel, "12.5 [7] " + message);
        EXPECT_EQ(summary(logs.proxy_view(kPort)), expected);
    }
    EXPECT_EQ(logs_of(engine::drovel, {kDrovelClient, "[7] " + remote}).proxy_view(kPort).remote_via,
              "vpn.example:443");
}

// drovel's budgets of lines tell how many they left out on whichever line they admit next: that count is none of the
// session's reason.
TEST(DrovelLog, ASessionsReasonLeavesOutTheCountOfThinnedLines) {
    const std::pair<const char*, const char*> cases[] = {
        {"ERROR: Destination name is too long (thinned: 12 line(s) about peers' malformed traffic left out before this "
         "one)",
         "drovel: Destination name is too long"},
        {"ERROR: The requested hostname could not be found (thinned: 3 line(s) about connections' failures left out "
         "before this one)",
         "drovel: The requested hostname could not be found"},
        {"ERROR: refused (thinned: many left out before this one)",
         "drovel: refused (thinned: many left out before this one)"},
        {"ERROR: refused (thinned: 3 line(s) left out before this one) later",
         "drovel: refused (thinned: 3 line(s) left out before this one) later"},
    };
    for (const auto& [message, note] : cases) {
        engine_logs logs = logs_of(engine::drovel, {kDrovelClient});
        logs.read_log_line(0, engine::drovel, std::string("12.5 [7] ") + message);
        EXPECT_EQ(logs.proxy_view(kPort).note, note);
    }
}

TEST(DrovelLog, ASessionIdUsedAgainStartsAfresh) {
    const engine_logs logs = logs_of(engine::drovel, {kDrovelClient, "[7] ERROR: refused",
                                                      "[7] Session deleted after 1 ms, sent 5 bytes, received 0 bytes",
                                                      "[7] Client connected to service 'proxy' from 127.0.0.1:50001"});
    EXPECT_EQ(summary(logs.proxy_view(kPort + 1)), "drovel proxy|||open");
    EXPECT_FALSE(logs.drovel.counts(kPort + 1));
    EXPECT_FALSE(logs.proxy_view(kPort).found);
}

TEST(DrovelLog, ReportsUpstreamsThatGoAndComeBack) {
    drovel_log log;
    log.read_drovel_line(0, "12.5 (s=1 c=2) Unreachable: up1, skipped for up to 60 s");
    log.read_drovel_line(0, "Unreachable: up2, skipped for up to 10 s");
    for (const char* name : {"up1", "up1", "up2", "up3"})
        log.read_drovel_line(30, std::string("Reachable again: ") + name + " now");
    EXPECT_EQ(log.take_pending_lines(),
              (Lines{"T # drovel: up1 unreachable, skipped", "T # drovel: up2 unreachable, skipped",
                     "T # drovel: up1 reachable again after 30 s"}));
}

TEST(DrovelLog, KnowsItsNoise) {
    for (const char* line : {"[7] Client wrote 5 bytes", "[7] 0016: \tab cd", "1: \t"})
        EXPECT_TRUE(is_drovel_noise_line(line)) << line;
    for (const char* line : {"[7] 00a6: \tab", "[7] : \tab", "[7] port 443"})
        EXPECT_FALSE(is_drovel_noise_line(line)) << line;
}

TEST(XrayLog, ReadsAccessLines) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"accepted tcp:example.org:443 [socks -> proxy]", "Xray socks -> proxy", "example.org:443"},
        {"accepted https://example.org:8443/a/b [http ==> direct -> x]", "Xray http -> direct -> x",
         "example.org:8443"},
        {"accepted //example.org:443 [direct]", "Xray -> direct", "example.org:443"},
        {"rejected tcp:example.org:25 [socks >> block]", "Xray socks -> rejected", "example.org:25"}};
    for (const auto& [rest, label, destination] : cases) {
        const engine_view view =
            logs_of(engine::xray, {std::string("2024/03/05 10:00:00 from 127.0.0.1:50000 ") + rest}).proxy_view(kPort);
        EXPECT_EQ(std::tie(view.label, view.destination), std::tuple(label, destination));
    }
}

TEST(XrayLog, WordsTheLongestWaitForAReply) {
    const std::pair<Lines, const char*> cases[] = {
        {{"10:00:05 got no reply in 4s"}, "Xray: got no reply in 4s||failed"},
        {{"10:00:05 got no reply in 3s", "10:00:05.5 got no reply in 1s", "10:00:06 it replied after 9s"},
         "Xray: replied after 4.0 s|"},
        {{"00:00:02 no reply while sending for 1m2.5s, dialing again", "00:00:02.25 replied after 250ms",
          "00:00:09 got no reply in 1s", "00:00:10 replied after 2s"},
         "Xray: no reply for 63 s from 23:58:59 while sending (dialed again once), then the first reply at 00:00:02, "
         "250 ms after the last dial|"},
        {{"10:00:01 replied after 1s", "10:00:09 got no reply in 5s", "10:00:10 replied after 6s"},
         "Xray: no reply for 6.0 s from 10:00:04, then replies again at 10:00:10|"},
        {{"10:00:01 failed to dial", "10:00:02 failed: closed pipe"}, "Xray: failed to dial|"},
    };
    for (const auto& [events, expected] : cases) {
        engine_logs logs = logs_of(engine::xray, {kXrayAccess, kXrayDetour});
        for (std::string event : events)
            logs.read_log_line(0, engine::xray,
                               "2024/03/05 " + event.insert(event.find(' '), " [Info] [42] proxy/vless:"));
        EXPECT_EQ(summary(logs.proxy_view(kPort)), std::string("Xray socks -> proxy|") + expected);
    }
}

TEST(XrayLog, LinksASessionOnlyToTheLatestRecentAccess) {
    const std::string failure = "2024/03/05 10:00:01 [Info] [42] proxy: failed";
    const std::string second_access = common::replace_all(kXrayAccess, "50000", "50001");
    const engine_logs two = logs_of(engine::xray, {kXrayAccess, second_access, kXrayDetour, failure});
    EXPECT_EQ(two.proxy_view(kPort).note, "");
    EXPECT_EQ(two.proxy_view(kPort + 1).note, "Xray: failed");

    engine_logs late = logs_of(engine::xray, {kXrayAccess});
    for (const std::string& line : {kXrayDetour, failure}) late.read_log_line(30, engine::xray, line);
    EXPECT_EQ(late.proxy_view(kPort).note, "");
}

TEST(Tun2proxyLog, ListsAPortsDestinationsUntilTheirSessionsArePruned) {
    engine_logs logs = logs_of(engine::tun2proxy, {"INFO Beginning #1 UDP 10.0.0.33:50000 -> 192.0.2.9:443",
                                                   "INFO Beginning #2 UDP 10.0.0.33:50000 -> 192.0.2.1:443",
                                                   "INFO Beginning #3 UDP 10.0.0.33:50000 -> 192.0.2.9:443",
                                                   "INFO Beginning #4 TCP 10.0.0.33:50000 -> 192.0.2.5:80"});
    EXPECT_EQ(logs.tun2proxy.udp_destinations(kPort), (Lines{"192.0.2.9:443", "192.0.2.1:443"}));

    logs.read_log_line(500, engine::tun2proxy,
                       "INFO Ending #2 UDP 10.0.0.33:50000 -> 192.0.2.1:443 with (Ok(10), Ok(20))");
    logs.prune(901);
    EXPECT_EQ(logs.tun2proxy.udp_destinations(kPort), Lines{"192.0.2.1:443"});
    EXPECT_FALSE(logs.tun2proxy.tcp_session(kPort));

    logs.read_log_line(902, engine::tun2proxy,
                       "INFO Beginning #2 TCP 10.0.0.33:50001 -> 192.0.2.5:80");  // after a restart
    EXPECT_EQ(logs.tun2proxy.udp_destinations(kPort), Lines{});
    EXPECT_FALSE(logs.tun2proxy.tcp_session(kPort + 1)->final_counts);
}

}  // namespace
}  // namespace trace
