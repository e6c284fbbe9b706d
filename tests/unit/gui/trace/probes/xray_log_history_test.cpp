#include "gui/trace/probes/xray_log_history.h"

#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::Lines;

const std::string kWeb = "tcp:example.org:443";

xray_log_history history_of(const Lines& lines) {
    xray_log_history history;
    for (const std::string& line : lines) history.parse_line("2024/03/05 " + line, 0);
    return history;
}

TEST(XrayLogHistory, JoinsADestinationsLinesWithItsSessions) {
    const xray_log_history history = history_of({
        "10:00:01 [Info] [42] proxy/socks: TCP Connect request to tcp:example.org:443",
        "10:00:02 [Info] [42] app/dispatcher: taking detour [proxy-2] for [tcp:example.org:443]",
        "10:00:03 from tcp:127.0.0.1:50000 accepted tcp:example.org:443 [socks-in >> direct]",
        "10:00:04 [Info] [42] proxy/vless: dispatch request to tcp:example.org:443",
        "10:00:05 [Info] [42] app/proxyman: connection ends",
        "10:00:06 from udp:127.0.0.1:50001 accepted udp:[2001:db8::1]:53 [socks-in]",
    });
    EXPECT_EQ(history.lines_about(kWeb),
              (Lines{"    xray: 10:00:01 [Info] [42] proxy/socks: TCP Connect request to tcp:example.org:443",
                     "    xray: 10:00:03 from tcp:127.0.0.1:50000 accepted tcp:example.org:443 [socks-in >> direct]",
                     "    xray: 10:00:02 [Info] [42] app/dispatcher: taking detour [proxy-2] for [tcp:example.org:443]",
                     "    xray: 10:00:05 [Info] [42] app/proxyman: connection ends"}));
    EXPECT_EQ(history.all_lines_about(kWeb).size(), 6u);
    EXPECT_EQ(history.outbound_of(kWeb), "direct");
    EXPECT_EQ(history.outbound_of("udp:[2001:db8::1]:53"), "socks-in");
    EXPECT_EQ(history.outbound_of("tcp:other.example:80", "42"), "proxy-2");
    EXPECT_EQ(history.lines_about("tcp:other.example:80"),
              Lines{"    xray: no lines about tcp:other.example:80 in its log"});
}

TEST(XrayLogHistory, ForgetsOldLinesUnlessTheirSessionMovesPackets) {
    xray_log_history history = history_of({"10:00:01 [Info] [1] idle", "10:00:01 [Info] [2] busy udp:192.0.2.1:53"});
    history.parse_line("2024/03/05 11:00:00 [Info] [2] proxy/socks: send packet to udp:192.0.2.1:53 with 48 bytes",
                       3000);
    for (int line = 0; line < 5000; ++line) history.parse_line("accepted " + kWeb, 4000);
    EXPECT_EQ(history.all_lines_about(kWeb).size(), 100u);
    EXPECT_EQ(history.all_lines_about("udp:192.0.2.1:53", "1").size(), 0u);
    EXPECT_EQ(history.all_lines_about("udp:192.0.2.1:53", "2").size(), 1u);
}

}  // namespace
}  // namespace trace
