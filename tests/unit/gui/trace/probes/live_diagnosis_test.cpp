#include "gui/trace/probes/diagnosis/live_diagnosis.h"

#include "gui/trace/probes/diagnosis/path_lines.h"
#include "gui/trace/probes/diagnosis/xray_events.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::has_line_with;
using test::Lines;

// The stall of every case runs across the local midnight.
const int64_t kMidnight = 1'700'000'000 - local_time_of_day(1'700'000'000);
const day_span kWholeDay{0, kSecondsPerDay - 1};

struct stall {
    std::map<std::string, std::string> columns;  // blank-separated results, in place of healthy ones
    std::string path;
    Lines xray;
    int wifi_signal = 0;
};

diagnosis_result diagnose(stall seen) {
    seen.columns.insert({{"gw", "2"}, {"srv", "40"}, {"s1", "40"}, {"cn", "30"}, {"intl", "50"}, {"tun", "45"}});
    probe_history history;
    for (const auto& [column, values] : seen.columns) {
        for (const auto value : common::words(values))
            probe_history_add(history, column, kMidnight, std::string(value));
    }
    diagnosis_input input{.now = kMidnight + 10,
                          .since = kMidnight - 10,
                          .history = &history,
                          .china_address = "223.5.5.5",
                          .intl_address = "1.1.1.1",
                          .server_count = 2,
                          .hop_addresses = {{2, "10.0.0.2"}},
                          .wifi_signal = seen.wifi_signal,
                          .traffic_scope = "all TCP of Windows"};
    if (!seen.path.empty()) {
        input.path_lines = {"09:00:00.000 path 1 addr: 1:- dst:-", "00:00:05.000 path 1 addr: " + seen.path};
    }
    for (size_t index = 0; index < seen.xray.size(); ++index) {
        const std::string stamp = index == 0 ? "2023/11/13 23:59:55" : "2023/11/14 00:00:0" + std::to_string(index);
        input.xray_lines.insert(input.xray_lines.begin(), stamp + " [Info] [7] " + seen.xray[index]);
    }
    return diagnose_live(input);
}

TEST(LiveDiagnosis, NamesTheFirstPlaceThatFailed) {
    const std::string redial = "no reply, dialing again";
    const std::pair<stall, const char*> cases[] = {
        {{{{"gw", "2 - 2"}, {"srv", "-"}}}, "the local network: the router stopped answering"},
        {{{{"gw", "2 - 2 2 2"}}, "1:2/40% 2:9/40% dst:40/40%"},
         "the local network: packets are lost from the router on"},
        {{{}, "1:2/40% 2:9/40% dst:40/40%"},
         "first router: packets are lost from hop 2 (10.0.0.2) on, while the router answers"},
        {{{{"srv", "-"}, {"cn", "-"}, {"intl", "-"}}, "1:2 2:9 3:9/90% dst:-"},
         "all stopped answering (loss from hop 3 on)"},
        {{{{"conn", "rst rst"}}}, "a full NAT table in the router, or a filter that resets them"},
        {{{{"conn", "rst"}, {"tun", "-"}}}, "the VPN server refuses connections to its port"},
        {{{{"conn", "rst -"}, {"tun", "-"}}}, "the VPN server answers ping, but its port does not"},
        {{{{"srv", "-"}}, "1:2 2:9 3:- dst:-"}, "another server may still work (the way to it ends after hop 2)"},
        {{{{"srv", "-"}, {"intl", "-"}}}, "the international link: China answers, the VPN server and 1.1.1.1 do not"},
        {{{}, "1:2 2:9 3:20/50% 4:- 5:30/60% dst:40/60%"}, "packets are lost from hop 3 on, 60% at the server"},
        {{{}, "1:2 2:9/80% 3:20 dst:40/60%"}, "the server lost 60%, but no hop before it did"},
        {{{{"s2", "40 40 -"}}}, "the path from the ISP to the VPN server"},
        {{.xray = {redial, "replied after 200ms;"}}, "went silent, and a new one worked at once"},
        {{.xray = {"got no reply in 5s", redial, "replied after 1s"}}, "the VPN connection, likely"},
        {{.xray = {"stream error"}}, "that carries the traffic does not (Xray's lines above)"},
        {{{{"srvin", "0 0"}}}, "but the tunnel or the VPN server connection that carries the traffic does not"},
        {{{{"rc", "closed:80"}}}, "past the VPN server: it could not reach the remote server"},
        {{{{"rp", "- 90"}}}, "the remote server answers ping through the VPN"},
        {{{{"rp", "-"}}}, "past the VPN server: its path to the remote server"},
        {{.xray = {redial, "replied after 1.5s"}}, "got no reply from the remote server either"},
        {{{{"s2", "- - -"}}, "", {"replied after 20ms", "failed: closed pipe"}},
         ": its path to the remote server, or the remote server itself"},
        {{{{"gw", "150 150 2"}}, "", {}, -75},
         "slowly (2 of 3 answers took 100 ms or more); the Wi-Fi signal is weak (-75 dBm)"},
        {{{{"gw", "150 150"}}, "", {}, -75}, "or the remote server itself"},
    };
    for (const auto& [seen, expected] : cases) EXPECT_TRUE(has_line_with({diagnose(seen).verdict}, expected));
    EXPECT_TRUE(diagnose(std::rbegin(cases)->first).verdict.ends_with("itself"));
}

TEST(LiveDiagnosis, ShowsWhatTheProbesSaw) {
    const stall seen{{{"gw", "2 120"},
                      {"conn", "rst"},
                      {"srvin", "100 50.9"},
                      {"srvunack", "1400"},
                      {"srvback", "3"},
                      {"rc", "open"}},
                     "1:2 2:9/20% dst:40/20%",
                     {"app/dispatcher: taking detour [proxy]", "proxy/socks: TCP Connect request"},
                     -72};
    EXPECT_EQ(
        diagnose(seen).lines,
        (Lines{
            "    diagnosis over the 20 s since 23:59:50:",
            "      router 0% of 2 lost, avg 61.0 ms, max 120.0 ms (1 took 100 ms or more); next hop after it 20% lost",
            "      Wi-Fi signal -72 dBm (weak)",
            "      VPN server (any address) 0% of 1 lost, avg 40.0 ms, max 40.0 ms; its addresses one by one 0% of 1 "
            "lost",
            "      path to the VPN server: loss from hop 2 (10.0.0.2) on, 20% at the server",
            "      China (223.5.5.5) 0% of 1 lost, avg 30.0 ms, max 30.0 ms; international (1.1.1.1) 0% of 1 lost, avg "
            "50.0 ms, max 50.0 ms",
            "      new connections to the VPN server 0% of 1 lost, 1 refused; tunnel 0% of 1 lost, avg 45.0 ms, max "
            "45.0 ms",
            "      the app's connections to the VPN server: received 150 B, up to 1400 B unacknowledged, "
            "retransmitting "
            "(backoff up to 3); remote server probe 1 tries, 0 failed",
            "      xray: 23:59:55 [Info] [7] app/dispatcher: taking detour [proxy]"}));
}

TEST(LiveDiagnosis, SaysWhatWasNotMeasured) {
    EXPECT_TRUE(
        has_line_with(diagnose({{}, "1:2 dst:none"}).lines, "path to the VPN server: the server was not measured"));
    EXPECT_TRUE(has_line_with(diagnose({{{"srvin", "9"}, {"retx", "4"}}}).lines,
                              "retransmitted 4 packets (all TCP of Windows)"));
    const Lines empty = diagnose_live({}).lines;
    for (const char* text : {"router no results", "no path lines", "no samples"})
        EXPECT_TRUE(has_line_with(empty, text));
}

TEST(PathLines, ALineThatEndsEarlyLostTheHopsBehindIt) {
    const Lines lines{"10:00:00.000 path 1 addr: 1:1 2:5 3:9 dst:-",
                      "10:00:10.000 path 1 addr: 1:1 2:5 3:9 4:- 5:20 12.1:7 x:1 dst:30"};
    const path_loss_summary both = summarize_path_lines(lines, kWholeDay);
    EXPECT_EQ(std::tuple(both.dest_loss, both.loss_hop, both.last_good_hop), std::tuple(50, 5, 3));
    const path_loss_summary last_only = summarize_path_lines(lines, {0, 60});
    EXPECT_EQ(std::tuple(last_only.line_count, last_only.dest_loss, last_only.loss_hop), std::tuple(1u, 0, kNoLoss));
}

TEST(XrayEvents, ShowsTheLastTenAndReadsDurations) {
    Lines lines;
    for (int second = 10; second < 22; ++second)
        lines.push_back("2023/11/14 10:00:" + std::to_string(second) + " failed");
    const xray_event_counts events = classify_xray_lines(lines, kWholeDay, {36020, 36100}, 1000);
    EXPECT_EQ(std::tuple(events.lines.size(), events.lines.front(), events.failures),
              std::tuple(10u, "10:00:12 failed", 2));

    const std::pair<const char*, double> cases[] = {
        {"0.4ms", 0.4}, {"1.5s;", 1500}, {"2m3s", 999999}, {"80µs", 0}, {"", 999999}};
    for (const auto& [text, milliseconds] : cases) EXPECT_EQ(xray_duration_ms(text), milliseconds) << text;
}

}  // namespace
}  // namespace trace
