// Rounds of sockets and log lines go in as the recorder would feed them; lines come out.
#include "gui/trace/analysis/report.h"
#include "gui/trace/recording/sampled_sockets.h"
#include "tests/unit/gui/trace/line_checks.h"

namespace trace {
namespace {

using test::has_line_with;
using test::Lines;
using test::lines_with;

socket_sample tcp(const char* remote, int port = 443, const char* adapter = "Wi-Fi", int local_port = 50000) {
    return {.pid = 42,
            .process_name = "app",
            .process_path = "C:\\app.exe",
            .local_port = local_port,
            .remote_address = remote,
            .remote_port = port,
            .adapter = adapter,
            .established = true};
}

socket_sample udp(int local_port) {
    return {.pid = 42, .process_name = "app", .udp = true, .local_port = local_port};
}

socket_sample counted(socket_sample sample, uint64_t bytes_out, uint64_t bytes_in) {
    sample.has_stats = true;
    sample.bytes_out = bytes_out;
    sample.bytes_in = bytes_in;
    return sample;
}

socket_sample connecting(socket_sample sample) {
    sample.established = false;
    return sample;
}

class LiveModel : public testing::Test {
protected:
    LiveModel() { model_.set_listeners({{"0.0.0.0", 16005}, {"192.168.1.2", 8080}}); }

    // The sockets stay open for that long; returns the lines of the one-second passes.
    Lines hold(const std::vector<socket_sample>& open, double seconds) {
        Lines lines;
        for (const double end = now_ + seconds; now_ < end; now_ += 0.5) {
            for (const socket_sample& sample : open) sockets_.record_socket(now_, sample);
            sockets_.end_round(now_);
            if (now_ == static_cast<int>(now_)) std::ranges::move(model_.second_lines(now_), std::back_inserter(lines));
        }
        return lines;
    }

    void begin_without_sockets() { hold({}, 1); }
    Lines closing_lines() { return hold({}, 12); }
    void log(engine source, const std::string& line) { model_.read_log_line(now_, source, line); }

    double now_ = 100;
    live_model model_{{.tunnel_adapter = "wintun", .tun_mode = true}};
    sampled_sockets sockets_{model_};
};

TEST_F(LiveModel, SortsSocketsByTheirRoute) {
    begin_without_sockets();
    EXPECT_EQ(hold({tcp("192.0.2.1"), tcp("::ffff:10.1.2.3"), tcp("fd00::1", 443, ""), tcp("192.0.2.2", 443, "wintun"),
                    tcp("127.0.0.1", 16005), tcp("127.0.0.1", 8080), tcp("224.0.0.251"), tcp("fe80::1"), udp(4000)},
                   4),
              (Lines{"T # process 42 app: C:\\app.exe", "T + app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi)",
                     "T + app tcp 10.1.2.3 port 443 outside the VPN (Wi-Fi, local network)",
                     "T + app tcp 192.0.2.2 port 443 through the tunnel",
                     "T + app tcp fd00::1 port 443 outside the VPN (local network)",
                     "T + app tcp (destination unknown) through the system proxy"}));
}

TEST_F(LiveModel, SaysHowEachFlowEnded) {
    const std::tuple<socket_sample, double, const char*> cases[] = {
        {counted(tcp("192.0.2.1"), 1200, 45'300), 12,
         "T - app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), after 12 s: out 1.2 kB, in 45.3 kB"},
        {counted(tcp("192.0.2.1"), 812, 0), 2,
         "T ! app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), after 2.0 s: out 812 B, in nothing"},
        {connecting(tcp("192.0.2.1")), 2,
         "T ! app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), after 2.0 s: counts unknown, never connected"},
        {connecting(tcp("192.0.2.1")), 0.5,
         "T - app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), after 0.5 s: counts unknown, cancelled before it "
         "connected"},
        {tcp("127.0.0.1", 16005), 0.5,
         "T - app tcp (destination unknown) through the system proxy, after 0.5 s: counts unknown"}};
    begin_without_sockets();
    for (const auto& [sample, seconds, expected] : cases) {
        hold({sample}, seconds);
        EXPECT_EQ(lines_with(closing_lines(), "after"), Lines{expected});
    }
}

TEST_F(LiveModel, CountsOnlyTheTrafficSinceTheTraceBegan) {
    EXPECT_TRUE(has_line_with(hold({tcp("192.0.2.1")}, 1), "(Wi-Fi) (already open)"));
    hold({counted(tcp("192.0.2.1"), 5000, 9000)}, 1);
    hold({counted(tcp("192.0.2.1"), 5100, 9000)}, 1);
    hold({tcp("192.0.2.1")}, 1);
    EXPECT_EQ(closing_lines(),
              Lines{"T - app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), after 4.0 s: out 100 B, in nothing"});
}

TEST_F(LiveModel, ASocketSoonAfterAnotherContinuesItsFlow) {
    begin_without_sockets();
    hold({counted(tcp("192.0.2.1"), 1, 10)}, 1);
    EXPECT_EQ(hold({}, 9), Lines{});
    EXPECT_EQ(hold({counted(tcp("192.0.2.1", 443, "Wi-Fi", 50001), 2, 20)}, 3), Lines{});
    EXPECT_EQ(model_.final_lines(now_),
              Lines{"T = app tcp 192.0.2.1 port 443 outside the VPN (Wi-Fi), open 13 s: out 3 B, in 30 B"});
}

TEST_F(LiveModel, NamesAnotherProgramThatGetsTheSameId) {
    socket_sample successor = tcp("192.0.2.2");
    successor.process_name = "other";
    EXPECT_EQ(lines_with(hold({tcp("192.0.2.1"), tcp("192.0.2.3"), successor}, 1), "# process").size(), 2u);
}

TEST_F(LiveModel, FollowsATcpFlowThroughTun2proxyToDrovel) {
    const socket_sample socket = tcp("192.0.2.1", 443, "wintun");
    begin_without_sockets();
    log(engine::tun2proxy, "Beginning #1 TCP 10.0.0.33:50000 -> 192.0.2.1:443");
    log(engine::tun2proxy, "Proxy socket of #1 TCP 10.0.0.33:50000 -> 192.0.2.1:443: 127.0.0.1:60000");
    log(engine::drovel, "[9] Client connected to service 'proxy' from 127.0.0.1:60000");
    EXPECT_EQ(hold({socket}, 1), Lines{});
    log(engine::drovel, "[9] Connected to remote endpoint 1.2.3.4:443 service 'proxy' (remote vpn.example:443, https)");
    EXPECT_EQ(hold({socket}, 1).back(),
              "T + app tcp 192.0.2.1 port 443 through the tunnel: drovel proxy: via 1.2.3.4:443");
    EXPECT_EQ(
        model_.state_lines(now_),
        Lines{
            "C\t1\tapp tcp 192.0.2.1 port "
            "443\ttcp\t192.0.2.1\t443\ttun\t0\t0\ttcp:192.0.2.1:443\tC:\\app.exe\t\t1.2.3.4:443\tvpn.example:443\t0"});

    log(engine::tun2proxy, "Ending #1 TCP 10.0.0.33:50000 -> 192.0.2.1:443 with (Ok(517), Ok(4000))");
    EXPECT_TRUE(has_line_with(closing_lines(), "after 2.0 s: out 517 B, in 4.0 kB; drovel proxy: via 1.2.3.4:443"));
    EXPECT_EQ(model_.state_lines(now_), Lines{"E\t1"});
}

TEST_F(LiveModel, ALoggedTabCannotShiftTheStateFields) {
    log(engine::xray, "2024/03/05 10:00:00 from 127.0.0.1:50000 accepted tcp:evil\thost:443 [socks -> pro\txy]");
    hold({tcp("127.0.0.1", 16005)}, 1);
    EXPECT_EQ(common::split(model_.state_lines(now_).at(0), '\t').size(), 15u);
}

TEST_F(LiveModel, AUdpFlowsStallReachesTheAnalysis) {
    begin_without_sockets();
    for (const std::string n : {"1", "2"}) {
        const std::string session = " #" + n + " UDP 10.0.0.33:4000 -> 192.0.2." + n + ":443";
        log(engine::tun2proxy, "Beginning" + session);
        log(engine::tun2proxy, "Proxy socket of" + session + ": 127.0.0.1:6000" + n + " (UDP 127.0.0.1:6100" + n + ")");
        log(engine::xray,
            "2024/03/05 10:00:00 [Info] [" + n + "] proxy/socks: client UDP connection from udp:127.0.0.1:6100" + n);
        log(engine::xray,
            "2024/03/05 10:00:00 from udp:127.0.0.1:6100" + n + " accepted udp:192.0.2." + n + ":443 [socks -> proxy]");
        log(engine::xray,
            "2024/03/05 10:00:00 [Debug] [" + n + "] proxy/socks: send packet to udp:192.0.2.1:443 with 600 bytes");
    }
    log(engine::tun2proxy, "Beginning #3 UDP 10.0.0.33:5353 -> 224.0.0.251:5353");
    log(engine::xray, "2024/03/05 10:00:10 [Info] [2] proxy/vless: no reply while sending for 10s, dialing again");
    log(engine::xray, "2024/03/05 10:00:10.2 [Debug] [2] proxy/socks: writing back UDP response with 90 bytes");

    Lines lines = hold({udp(4000), udp(5353)}, 2);
    lines.push_back(closing_lines().at(0));
    EXPECT_EQ(lines,
              (Lines{"T # process 42 app: (path unknown)",
                     "T + app udp 192.0.2.1 port 443 from port 4000 through the tunnel: Xray socks -> proxy",
                     "T + app udp 192.0.2.2 port 443 from port 4000 through the tunnel: Xray socks -> proxy",
                     "T - app udp from port 4000 to 192.0.2.1 port 443, 192.0.2.2 port 443 through the tunnel, after "
                     "2.0 s: out 2 "
                     "packets (1.2 kB), in 1 packet (90 B); 192.0.2.2:443: Xray: no reply for 10 s from 10:00:00 while "
                     "sending (dialed again once), then the first reply at 10:00:10, 200 ms after the last dial"}));

    std::string text;
    for (const std::string& line : lines) text += "10:00:20.000" + line.substr(1) + "\n";
    EXPECT_TRUE(has_line_with(analyse(text, ""), "it stopped carrying 192.0.2.2 port 443 (udp)'s replies"));
}

}  // namespace
}  // namespace trace
