#include "gui/trace/analysis/trace_parser.h"

#include "tests/unit/gui/trace/analysis/trace_writer.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::Lines;
using test::TraceWriter;

trace_part parse(const TraceWriter& trace) {
    return parse_trace_text(trace.text()).at(0);
}

// "c" for a counted sample, "g" for one near a gap, "." for any other.
std::string sample_marks(const trace_part& part) {
    std::string marks;
    for (const probe_sample& sample : part.samples) marks += sample.counted ? 'c' : sample.after_gap ? 'g' : '.';
    return marks;
}

TEST(TraceParser, EveryBannerBeginsAPartAndClosesTheOpenOutages) {
    EXPECT_TRUE(parse_trace_text("\nnothing of ours\n").empty());
    EXPECT_EQ(parse_trace_text("10:00:00.000 gw=1\r\n").size(), 1u);

    TraceWriter trace;
    trace.line("! gw 192.168.1.1 stopped answering")
        .line("! s1 192.0.2.1 stopped answering")
        .line("! tun x stopped answering");
    trace.wait(12).line("! gw 192.168.1.1 answering again after 12 s");
    const auto parts = parse_trace_text(trace.text() + TraceWriter().text());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].started, "2024-03-05 23:59:45 +0100");
    EXPECT_EQ(parts[0].outages, (Lines{"gw 23:59:50, 12 s", "tun 23:59:50, until the end"}));
    EXPECT_EQ(parts[1].outages, Lines{});
}

TEST(TraceParser, APartIsDescribedByItsLastConnection) {
    TraceWriter trace("\"Tokyo\" xray TUN connected");
    for (const char* state : {"none", "\"Tokyo\" xray connected", "\"Oslo\" openvpn disconnected",
                              "\"The \"Fast\" one\" sirrow TUN connected", "\"Oslo\" openvpn connecting"}) {
        trace.line(std::string("# connection: ") + state);
    }
    const trace_part part = parse(trace);
    const std::string down = "The VPN connection went down at 23:59:50.";
    EXPECT_EQ(std::tie(part.connection_name, part.connection_type, part.tun_mode),
              std::tuple("The \"Fast\" one", "sirrow", true));
    EXPECT_EQ(part.connection_notes, (Lines{down, "The VPN connection was up again at 23:59:50.", down,
                                            "At 23:59:50 it connected to \"The \"Fast\" one\" instead of \"Tokyo\"; "
                                            "the part is described by the last one.",
                                            down}));
}

TEST(TraceParser, ResultsNearAChangeOfStateDoNotCount) {
    TraceWriter trace;
    trace.repeat(4, "gw=1")
        .repeat(2, "gw=-")
        .line("gw=-")
        .line("! gw x stopped answering")
        .wait(120)
        .line("# no results for 120 s (the computer slept?)");
    trace.repeat(5, "gw=-").repeat(4, "gw=1").repeat(2, "gw=-").line("# connection: none");
    trace.line("# connection: \"Tokyo\" xray connected")
        .repeat(5, "gw=-")
        .repeat(6, "gw=1")
        .raw("=== Connectivity trace stopped x ===");
    const trace_part part = parse(trace);
    EXPECT_EQ(sample_marks(part),
              "ccccggg"
              "gggggcccc.."
              ".....cccc..");
    EXPECT_EQ(std::tuple(part.probe_tallies.at("gw").echoes, part.probe_tallies.at("gw").lost), std::tuple(10, 0));
    EXPECT_EQ(part.outages, Lines{});
}

TEST(TraceParser, ReadsEveryKindOfProbeValue) {
    const trace_part part =
        parse(TraceWriter().line("gw=12 s1=15 s2=- s3== srv=- tun=34+ cn=off intl=rst conn=2x new=9"));
    const probe_sample& sample = part.samples.at(0);
    EXPECT_EQ(std::tuple(sample.gw.ms, sample.tun.ms, sample.servers.size()), std::tuple(12, 34, 3u));
    EXPECT_TRUE(sample.srv.lost() && sample.intl.refused() && sample.servers[1].lost());
    EXPECT_FALSE(sample.cn.measured() || sample.conn.measured() || sample.servers[2].measured());
    Lines tallied;
    for (const auto& [probe, tally] : part.probe_tallies) tallied.push_back(probe + (tally.lost ? "-" : ""));
    EXPECT_EQ(tallied, (Lines{"gw", "intl", "srv-", "tun"}));
}

TEST(TraceParser, ReadsTheContextLines) {
    TraceWriter trace;
    trace.line("# wifi: Signal: -60 dBm")
        .line("# wifi: Signal / Noise: -72 dBm / -90 dBm")
        .line("# wifi: Signal: 0 dBm");
    trace.line("# server addresses: s1 192.0.2.1 port 443, s2 192.0.2.2 port 8443")
        .line("# tunnel interface: none found");
    trace.line("path 3 addr: 1:2.0 2:- 3:15/20% 4:9/99999999999% dst:-")
        .line("# path: the last seconds, 3 addresses, 14 s:");
    trace.raw("       1    0%     4.0     4.0     4.0  192.168.1.1").raw("       2  100%       -       -       -  -");
    trace.line("# process 42 App: Helper: C:\\Apps\\helper.exe").line("# process 43 Widget for Photos: (path unknown)");
    trace.line("# process 44 tunnel: /Applications/Other VPN.app/Contents/PlugIns/t.appex/tunnel");
    const trace_part part = parse(trace);
    EXPECT_EQ(part.wifi.text(), "-72 dBm, noise -90 dBm");
    EXPECT_EQ(std::tie(part.server_port, part.server_address_count, part.tunnel_interface), std::tuple(443, 2, ""));
    EXPECT_EQ(part.path_samples.at(0).hop_loss, (std::map<int, int>{{1, 0}, {2, kUnmeasured}, {3, 20}, {4, 100}}));
    EXPECT_EQ(part.path_samples.at(0).dst_loss, 100);
    EXPECT_EQ(std::tie(part.path_summaries.at(0).target, part.path_summaries[0].last_answering_hop),
              std::tuple("the last seconds", 1));
    EXPECT_EQ(part.processes,
              (std::map<std::string, std::string>{
                  {"App: Helper", "App: Helper"}, {"Widget for Photos", "Photos"}, {"tunnel", "Other VPN"}}));
    EXPECT_EQ(part.app_extensions, std::set<std::string>{"tunnel"});
}

TEST(TraceParser, AnAdaptersNameMayHoldParentheses) {
    const std::pair<const char*, const char*> cases[] = {
        {"vEthernet (Default Switch), local network", "vEthernet (Default Switch)"}, {"local network", ""}};
    for (const auto& [reason, adapter] : cases) {
        const trace_part part = parse(TraceWriter().line(std::string("+ app tcp 10.0.0.5 port 445 outside the VPN (") +
                                                         reason + ") (already open)"));
        const app_connection& connection = part.connections.at(0);
        EXPECT_EQ(std::tie(connection.outside_reason, connection.local_network, connection.already_open),
                  std::tuple(adapter, true, true));
    }
}

TEST(TraceParser, KeepsTheLongestReadableSilence) {
    TraceWriter trace;
    for (const std::string duration : {"800 ms", "12 s", "3.0 s", "inf s", "nan s", "99 min"}) {
        trace.line("- app udp 192.0.2.1 port 443 through the tunnel, after 30 s: counts unknown; Xray: no reply for " +
                   duration +
                   " from 10:00:00 while sending (dialed again 3 times), then replies again at 10:00:12, 80 ms after "
                   "the last dial");
    }
    const trace_part part = parse(trace);
    ASSERT_EQ(part.connections.size(), 1u);
    const xray_silence& silence = part.connections[0].silence;
    EXPECT_EQ(std::tie(silence.seconds, silence.from, silence.replied_at, silence.dials, silence.reply_after_dial_s),
              std::tuple(12, 36000, 36012, 3, 0.08));
}

}  // namespace
}  // namespace trace
