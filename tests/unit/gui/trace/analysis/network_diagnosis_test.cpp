#include "gui/trace/analysis/network_diagnosis.h"

#include "gui/trace/analysis/trace_parser.h"
#include "tests/unit/gui/trace/analysis/trace_writer.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::has_line_with;
using test::Lines;
using test::TraceWriter;

const std::string kHealthy = "gw=2 s1=40 srv=40 cn=30 intl=50 tun=45";

network_verdict diagnose(const TraceWriter& trace) {
    return diagnose_network(parse_trace_text(trace.text()).at(0));
}

TraceWriter with_lossy_path(const std::string& items) {
    return TraceWriter().repeat(20, "gw=2 srv=40").repeat(2, "path 1 addr: " + items);
}

TEST(NetworkDiagnosis, NamesEachFaultAndItsCause) {
    const std::string hop_row = "       3    0%      12      12      12  10.0.0.3";
    const std::tuple<TraceWriter, const char*, const char*> cases[] = {
        {TraceWriter().repeat(228, kHealthy).repeat(12, "gw=-"),
         "the router did not answer 5% of its pings (12 of 240)", "the local network (the Wi-Fi or the router)"},
        {TraceWriter().line("# connection: none").repeat(30, "gw=- srv=-"),
         "answered, nor did the router (the VPN was not connected then): the local network",
         "the local network (the Wi-Fi or the router)"},
        {TraceWriter().repeat(30, "gw=2 srv=- cn=- intl=-"),
         "From 23:59:50, for 30 s, none of the VPN server answered, nor did 1.1.1.1 abroad or 223.5.5.5",
         "the ISP's network"},
        {TraceWriter().repeat(130, "gw=2 srv=- cn=30 intl=-"),
         "for 2.2 min, none of the VPN server answered, nor did 1.1.1.1 abroad, while 223.5.5.5 in China did",
         "the international link"},
        {TraceWriter()
             .repeat(30, "gw=2 srv=- intl=50")
             .line("# path: the last seconds, 1 addresses, 9 s:")
             .raw(hop_row),
         "or the server was down. The way to it ended after hop 3 (10.0.0.3). Another server",
         "the VPN server's addresses: blocked on the way, or the server down"},
        {TraceWriter()
             .line("# server addresses: a port 443, b port 443")
             .repeat(3, "srv=40 tun=45 conn=-")
             .repeat(1, "conn=40"),
         "From 23:59:50, for about 12 s, every new connection to the VPN server's 2 addresses (port 443) failed (3 "
         "tries)",
         "the router: it could not make new connections"},
        {TraceWriter().repeat(2, "tun=- conn=-").repeat(1, "conn=rst"), "went unanswered (3 tries)",
         "the VPN server's port: blocked on the way, or its service down"},
        {TraceWriter().repeat(2, "tun=- conn=-").repeat(3, "conn=rst"), "was refused (5 tries)",
         "the VPN server's port: its service down, or connections reset on the way"},
        {TraceWriter().repeat(4, "s1=- s2=40 srv=40 cn=30 intl=-").repeat(16, kHealthy),
         "addresses lost 16% of their pings while the router lost none: on the way to the server (the path lines do "
         "not tell where). 1.1.1.1 abroad lost 20% too",
         "loss on the way to the VPN server"},
        {with_lossy_path("1:2 2:9 3:9/20% 4:9/6% 5:9/20% dst:40/20%")
             .line("# path: summary, 1 addresses, 300 s:")
             .raw(hop_row),
         "lost 20% of the path trace's echoes while the router lost none. The loss begins at hop 3 (10.0.0.3) and "
         "holds",
         "congestion on the way to the VPN server"},
        {with_lossy_path("1:2 2:9 3:9/80% 4:- 5:9/20% dst:40/20%"),
         "between hop 3 and hop 5 (the hops before 5 limit their answers)", "congestion on the way to the VPN server"},
        {with_lossy_path("1:2/20% 2:9/20% dst:40/20%"), "The loss begins at hop 2, the first router after",
         "the router's connection to the internet, or the ISP's first router"},
        {with_lossy_path("1:2 2:9/90% 3:9 dst:40/20%"), "No hop before the server lost any",
         "the VPN server's own network"},
    };
    for (const auto& [trace, finding, cause] : cases) {
        const network_verdict verdict = diagnose(trace);
        EXPECT_TRUE(has_line_with(verdict.findings, finding));
        EXPECT_EQ(std::tuple(verdict.findings.size(), verdict.cause, verdict.network_fault),
                  std::tuple(1u, cause, true))
            << finding;
    }
}

TEST(NetworkDiagnosis, FindsNothingJustShortOfEachLimit) {
    const TraceWriter cases[] = {
        TraceWriter().repeat(236, kHealthy).repeat(4, "gw=-"),
        TraceWriter().repeat(9, kHealthy).repeat(1, "gw=-"),
        TraceWriter().repeat(9, "gw=200"),
        TraceWriter().repeat(29, "gw=2 srv=-"),
        TraceWriter().repeat(20, "gw=2 srv=-").wait(5).repeat(20, "gw=2 srv=-"),
        TraceWriter().repeat(2, "conn=-").repeat(1, "conn=40").repeat(2, "conn=-"),
        TraceWriter().repeat(30, "s1=- s2=40 srv=40").repeat(10, kHealthy),  // one address is down, not lossy
        TraceWriter().repeat(20, "gw=2 srv=40").repeat(1, "srv=-").repeat(2, "path 1 addr: 1:2 dst:40/20%"),
        TraceWriter().line("# wifi: Signal / Noise: -69 dBm / -95 dBm"),
    };
    for (const TraceWriter& trace : cases) EXPECT_EQ(diagnose(trace).findings, Lines{}) << &trace - cases;
}

TEST(NetworkDiagnosis, ALosingRouterExplainsTheRest) {
    const network_verdict verdict = diagnose(TraceWriter()
                                                 .line("# wifi: Signal: -60 dBm")
                                                 .repeat(4, "s1=- s2=9 srv=9")
                                                 .repeat(1, kHealthy)
                                                 .repeat(40, "gw=- srv=-"));
    ASSERT_EQ(verdict.findings.size(), 2u);
    EXPECT_TRUE(verdict.findings[0].starts_with("The local network lost packets"));
    EXPECT_TRUE(verdict.findings[1].starts_with("The Wi-Fi signal was good (-60 dBm at its weakest)"));
}

TEST(NetworkDiagnosis, SlownessHasACauseButIsNoFault) {
    const network_verdict verdict =
        diagnose(TraceWriter().line("# wifi: Signal / Noise: -69 dBm / -85 dBm").repeat(8, "gw=2").repeat(2, "gw=250"));
    EXPECT_TRUE(has_line_with(verdict.findings, "to answer 20% of its pings (up to 250 ms)"));
    EXPECT_TRUE(has_line_with(verdict.findings, "The Wi-Fi signal was weak: -69 dBm, noise -85 dBm at its weakest."));
    EXPECT_EQ(std::tie(verdict.cause, verdict.network_fault),
              std::tuple("the local network's delay (the Wi-Fi or the router)", false));
}

}  // namespace
}  // namespace trace
