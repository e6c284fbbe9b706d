#include "gui/trace/session/session_probes.h"

#include <algorithm>

#include "common/socket.h"
#include "gui/trace/probes/clocks.h"
#include "gui/trace/probes/connect_probes.h"
#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

constexpr double kLongestNapMs = 50;

std::string tunnel_url() {
    return std::string("http://") + kTunnelEndpoint;
}

std::optional<socket_address> source_address(const std::optional<common::IpAddress>& source) {
    if (!source) return std::nullopt;
    return common::to_socket_address(*source);
}

// False when `stop` is raised before the steady clock reaches the moment.
bool sleep_until(double moment_ms, const std::atomic<bool>& stop) {
    while (!stop) {
        const double rest = moment_ms - clock_ms();
        if (rest <= 0) return true;
        Sleep(static_cast<DWORD>(std::min(rest, kLongestNapMs)) + 1);
    }
    return false;
}

}  // namespace

void session_probes::start_ping(const std::string& name, const ping_order& order) {
    pings_.add_target(name, common::to_socket_address(order.target), source_address(order.source), order.first_delay,
                      order.interval);
}

void session_probes::start_tunnel_probe(const std::string& proxy) {
    tunnel_.start(tunnel_url(), proxy);
}

void session_probes::start_http_probe(const std::string& name, const std::string& proxy) {
    tasks_.start(name, [proxy, &stop = tasks_.stop_flag()] { return http_probe(tunnel_url(), proxy, stop); });
}

void session_probes::start_connect_probe(const std::string& name, const connect_order& order) {
    tasks_.start(name, [order, due_ms = clock_ms() + order.delay * 1000, &stop = tasks_.stop_flag()]() -> std::string {
        if (!sleep_until(due_ms, stop)) return kNoAnswer;
        return tcp_connect_probe(common::to_socket_address(order.target), order.port, source_address(order.source),
                                 order.interface_index, stop);
    });
}

void session_probes::start_socks_probe(const std::string& name, const endpoint& proxy, const endpoint& target) {
    tasks_.start(name, [proxy, target, &stop = tasks_.stop_flag()] {
        return socks_connect_probe(proxy.host, static_cast<uint16_t>(proxy.port), target.host,
                                   static_cast<uint16_t>(target.port), stop);
    });
}

}  // namespace trace
