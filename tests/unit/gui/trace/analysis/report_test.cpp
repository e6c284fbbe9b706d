#include "gui/trace/analysis/report.h"

#include "tests/unit/gui/trace/analysis/trace_writer.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::has_line_with;
using test::Lines;
using test::lines_with;
using test::TraceWriter;

const std::string kProxy = "through the system proxy";
const std::string kOutside = "outside the VPN (Wi-Fi)";
const std::string kAnswered = "out 1.2 kB, in 3.4 kB";
const std::string kUnanswered = "out 1.2 kB, in nothing";

std::string flow(char marker, const std::string& route, const std::string& result,
                 const std::string& who = "app tcp 192.0.2.1 port 443") {
    return std::string{marker, ' '} + who + " " + route + ", after 5.0 s: " + result;
}

// From 23:59:50 to 00:00:00.
std::string stall(const std::string& dials = "", const std::string& after_dial = "",
                  const std::string& route = "proxy") {
    return flow('-', kProxy,
                kAnswered + "; Xray socks -> " + route + "; Xray: no reply for 10 s from 23:59:50" + dials +
                    ", then replies again at 00:00:00" + after_dial);
}

TEST(Report, LaysOutAWholeTrace) {
    TraceWriter trace("\"Tokyo\" xray TUN connected");
    trace.line("# Xray does not log: turn it on")
        .line("# process 7 chrome: C:\\chrome.exe")
        .repeat(96, "gw=2 srv=40")
        .repeat(4, "gw=2 srv=-");
    trace.line("! diagnosis so far: skipped").line("! diagnosis: the path from the ISP to the VPN server");
    trace.line("+ chrome tcp example.org port 443 through the tunnel: Xray socks -> proxy");
    trace.line(
        flow('!', "through the tunnel", kUnanswered + "; Xray: failed to dial", "chrome tcp example.org port 443"));
    trace.line("+ chrome udp (destination unknown) from port 4000 through the tunnel (already open)");
    trace.line(flow('-', kProxy, kAnswered, "mail tcp 192.0.2.1 port 993"));
    const std::string empty_part = "=== Connectivity trace started x ===\n";

    EXPECT_EQ(
        analyse(empty_part + trace.text() + empty_part + "# trace format: 7\n10:00:00.000 gw=1\n12:30:00.000 gw=1\n",
                ""),
        (Lines{
            "Analysis of the connectivity trace, every app with trouble",
            "From the trace's own lines: a lead, not proof. The lines it is based on are in the trace, at the times "
            "given.",
            "",
            "Part 1: 23:59:45 to 00:01:30 (105 s), \"Tokyo\", XTLS, TUN mode",
            "  The line: router 0% lost, VPN server 1% lost; no outages.",
            "  The trace's diagnosis at 00:01:30 the path from the ISP to the VPN server",
            "  Note: Xray does not log: turn it on",
            "  Note: the trace did not find the tunnel's interface; connections through it are named outside the VPN.",
            "  chrome reached 2 destinations:",
            "    example.org port 443 (tcp): through the tunnel, Xray socks -> proxy; no reply",
            "    an unknown destination (udp from port 4000): through the tunnel; started (open before the trace)",
            "  Findings:",
            "    - example.org port 443 (tcp) got no reply through the VPN: past the VPN server (its path to the "
            "server, or the server itself).",
            "    - The engine said about example.org port 443 (tcp): Xray: failed to dial",
            "  Likeliest cause: past the VPN server: example.org port 443 (tcp) did not answer through the VPN.",
            "  Apps without trouble: mail.",
            "",
            "Part 2: 10:00:00 to 12:30:00 (2.5 h)",
            "  This part comes from a newer app (trace format 7; this app reads formats up to 3): the lines this app "
            "does not know are "
            "left out. For a full analysis, open the trace in an app as new as the customer's.",
            "  Not connected to the VPN in this part.",
            "  The line: no probe results; no outages.",
            "  The trace names no app's connections in this part: it was made by an app version without them, or other "
            "apps' "
            "connections could not be traced."}));
    EXPECT_EQ(analyse(trace.text(), "game").back(), "  game made no connections in this part.");
    EXPECT_EQ(analyse(empty_part, "").back(), "The trace has no measurements yet.");
}

TEST(Report, NamesAnAppsFindingAndLikeliestCause) {
    const auto seeing = [](const std::string& results) {
        return TraceWriter().repeat(2, results).repeat(8, "gw=2 srv=40 tun=45");
    };
    const std::string dialed = " while sending (dialed again once)";
    const std::tuple<TraceWriter, const char*, const char*> cases[] = {
        {TraceWriter().line("# process 1 app: /x.appex/app").line(flow('!', kOutside, kUnanswered)),
         "1 connection is app's network extension's own", "Not judged: app is another VPN's"},
        {TraceWriter().line(flow('!', kProxy, kUnanswered + "; drovel proxy: UDP is not carried")),
         "This connection carries no UDP", "cannot carry app's UDP. Use an XTLS connection for it."},
        {TraceWriter().line(flow('-', kOutside, kAnswered)), "app ignores the system proxy",
         "app does not use the VPN, because TUN mode is off"},
        {TraceWriter().line(flow('-', kOutside, kAnswered)).line(flow('-', kProxy, kAnswered)),
         "app uses the system proxy, but 192.0.2.1", "No fault in this part"},
        {TraceWriter("none").line(flow('!', kOutside, kUnanswered)),
         "1 connection outside the VPN was open before the trace or started while the VPN was not connected; it is not",
         "No fault"},
        {TraceWriter("\"A\" xray TUN connected")
             .line("# tunnel interface: wintun")
             .line(flow('!', kOutside, kUnanswered)),
         "went outside the VPN while TUN mode was on",
         "not the VPN: 192.0.2.1 port 443 (tcp) did not answer without the VPN either."},
        {TraceWriter().line(flow('-', kOutside, kAnswered, "app udp 100.100.100.100 port 53")),
         "(Tailscale's name server) outside the VPN (through Wi-Fi, another VPN", "No fault"},
        {TraceWriter().line(flow('-', kProxy, kAnswered + "; drovel proxy: directly")),
         "rules send 1 of its destinations direct", "send part of its traffic direct, around the VPN."},
        {TraceWriter().line(flow('!', kProxy, kUnanswered + "; Xray socks -> direct")),
         "got no reply when reached directly", "not the VPN: 192.0.2.1"},
        {seeing("srv=-").line(flow('!', kProxy, kUnanswered)), "while the line to the VPN server had trouble",
         "the line to the VPN server (see above), at the time app's connections failed."},
        {seeing("gw=-").line(flow('-', kProxy, kAnswered)), "router 20% lost",
         "(the Wi-Fi or the router) (see above); app's own connections were answered."},
        {seeing("gw=-").line(stall()),
         "for 10 s (23:59:50 to 00:00:00), while the router did not answer in 2 of its 10 s.",
         "the local network (the Wi-Fi or the router), at the time 192.0.2.1"},
        {seeing("srv=-").line(stall()), "while the VPN server's addresses did not answer in 2 of its 10 s.",
         "the line to the VPN server, at the time"},
        {seeing("tun=-").line(stall(dialed, ", 80 ms after the last dial")),
         "the new connection was answered 0.08 s later", "a new one was answered at once."},
        {seeing("tun=-").line(stall()), "the probe through the tunnel got no answer in 2 of 10 tries.",
         "the VPN connection or the VPN server"},
        {seeing("gw=2").line(stall(dialed, ", 3.0 s after the last dial")),
         "and the tunnel worked; Xray's new connection got no reply either: past",
         "while the line and the VPN worked."},
        {seeing("gw=-").line(stall("", "", "direct")),
         "when reached directly for 10 s (23:59:50 to 00:00:00): the destination, or",
         "not the VPN: 192.0.2.1 port 443 (tcp) stopped answering when"},
    };
    for (const auto& [trace, finding, cause] : cases) {
        const Lines report = analyse(trace.text(), "app");
        EXPECT_TRUE(has_line_with(report, finding));
        EXPECT_TRUE(has_line_with({report.back()}, cause));
    }
}

TEST(Report, WordsEachStateOfAConnection) {
    const std::tuple<char, std::string, const char*> cases[] = {
        {'-', kAnswered + "; Xray: replied after 120 ms", "answered (first reply after 120 ms), in 3.4 kB"},
        {'-', "out 1.2 kB, in 0 B", "ended, nothing back"},
        {'-', "out 0 packets (0 B), in nothing", "no data either way"},
        {'=', "out nothing, in nothing", "open, no data either way yet"},
        {'=', kUnanswered, "open, nothing back yet"},
        {'=', "counts unknown", "open"},
        {'!', "counts unknown; Xray: replied after 9 s", "no reply"},
        {'!', "counts unknown, never connected", "never connected"},
        {'-', "counts unknown, cancelled before it connected",
         "cancelled before it connected (another address answered first)"},
        {'-', "counts unknown; drovel: Cannot send UDP traffic", "not carried"},
        {'-', "counts unknown; Xray: no reply for 1e300 s, then replies again at x", "ended, silent 596523.2 h"}};
    for (const auto& [marker, result, state] : cases) {
        const Lines report = analyse(TraceWriter().line(flow(marker, kProxy, result)).text(), "app");
        EXPECT_EQ(lines_with(report, kProxy), Lines{"    192.0.2.1 port 443 (tcp): " + kProxy + "; " + state});
    }
}

TEST(Report, RanksTheAppsAndLimitsItsLists) {
    TraceWriter trace;
    const auto connect = [&](const std::string& app, int count, char marker) {
        for (int port = 1; port <= count; ++port)
            trace.line(flow(marker, kProxy, "counts unknown", app + " tcp host port " + std::to_string(port)));
    };
    connect("busy", 9, '-');
    EXPECT_EQ(analyse(trace.text(), "").back(), "  No app had trouble in this part: every connection answered.");
    for (const char* app : {"f", "e", "d", "c", "b", "a"}) connect(app, 1, '!');
    connect("worst", 5, '!');

    const Lines report = analyse(trace.text(), "");
    std::string reported;
    for (const std::string& line : lines_with(report, " reached "))
        reported += line.substr(1, line.find(" reached") - 1);
    EXPECT_EQ(reported, " worst a b c d e");
    EXPECT_TRUE(has_line_with(report, "host port 4 (tcp) and 1 more got no reply"));
    EXPECT_TRUE(has_line_with(report, "host port 2 (tcp) and 3 more did not answer"));
    EXPECT_EQ(report.back(), "  Apps without trouble: busy.");

    const std::vector<app_summary> apps = list_apps(trace.text());
    EXPECT_EQ(std::tuple(apps.at(0), apps.at(1).name, apps.back()),
              std::tuple(app_summary{"worst", 5, 5}, "a", app_summary{"busy", 9, 0}));
}

}  // namespace
}  // namespace trace
