// live_model_benchmark SOCKETS: prints the processor microseconds that one log line takes, and one second's passes.
#include <cstdio>
#include <ctime>

#include "common/format.h"
#include "gui/trace/recording/sampled_sockets.h"

namespace {

using common::format;
using trace::engine;

constexpr int kLinesMeasured = 600'000;
constexpr int kSecondsMeasured = 20;

struct log_line {
    engine source;
    std::string text;
};

// Half of the sockets are TCP connections to the proxy, half send UDP through the tunnel.
void add_socket(int port, std::vector<trace::socket_sample>& sockets, std::vector<log_line>& lines) {
    const bool udp = port % 2 == 1;
    const char* protocol = udp ? "udp" : "tcp";
    sockets.push_back({.pid = 42,
                       .udp = udp,
                       .local_port = port,
                       .remote_address = udp ? "" : "127.0.0.1",
                       .remote_port = udp ? 0 : 1080});
    if (udp) {
        const std::string session = format("#%d UDP 10.0.0.33:%d -> host%d:443", port, port, port);
        lines.push_back({engine::tun2proxy, "Beginning " + session});
        lines.push_back({engine::tun2proxy, "Proxy socket of " + session + format(": (UDP 127.0.0.1:%d)", port)});
    }
    lines.push_back(
        {engine::xray, format("2024/03/05 10:00:00 from %s:127.0.0.1:%d accepted %s:host%d:443 [socks -> proxy]",
                              protocol, port, protocol, port)});
    lines.push_back({engine::xray,
                     format("2024/03/05 10:00:00 [Info] [%d] app/dispatcher: taking detour [proxy] for [%s:host%d:443]",
                            port, protocol, port)});
}

double microseconds_since(std::clock_t start) {
    return 1e6 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int, char** arguments) {
    std::vector<trace::socket_sample> sockets;
    std::vector<log_line> lines;
    for (int index = 0; index < std::stoi(arguments[1]); ++index) add_socket(20000 + index, sockets, lines);
    trace::live_model model({.tun_mode = true});
    model.set_listeners({{"127.0.0.1", 1080}});
    trace::sampled_sockets sampled(model);

    std::clock_t start = std::clock();
    for (int count = 0; count < kLinesMeasured; ++count) {
        const log_line& line = lines[count % lines.size()];
        model.read_log_line(0, line.source, line.text);
    }
    const double per_line = microseconds_since(start) / kLinesMeasured;

    start = std::clock();
    for (int second = 0; second < kSecondsMeasured; ++second) {
        for (int round = 0; round < 10; ++round) {
            for (const trace::socket_sample& socket : sockets) sampled.record_socket(second, socket);
            sampled.end_round(second);
        }
        model.second_lines(second);
        if (second % 5 == 0) model.state_lines(second);
    }
    std::printf("%f %f\n", per_line, microseconds_since(start) / kSecondsMeasured);
}
