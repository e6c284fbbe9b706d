#include "gui/shell/accounts/server_pinger.h"

#include "common/crash_handler.h"
#include "gui/connection/network_monitor.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/logger.h"
#include "gui/settings/model/server.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/accounts/ping_thread.h"

namespace {

using namespace std::chrono_literals;
using Clock = PingThread::Clock;

constexpr auto kPauseBetweenSweeps = 2500ms;
constexpr auto kPingSpacing = 125ms;
constexpr int kAllLost = 100;

PingThread ping_thread;

bool is_ping_due(const Server& server) {
    const std::chrono::seconds age((current_time_value() - server.ping_time()) / kTimeValuesPerSecond);
    return server.ping_time() == 0 || age >= ping_interval(server.failed_pings());
}

void ping_server(Server& server) {
    const RemoteEndpoint remote = server.primary_remote();
    if (!remote.valid || remote.host.empty()) return server.touch_ping_time();

    // By way of the physical gateway, so that a running tunnel does not colour the result.
    const NetworkMonitor& network = *NetworkMonitor::instance();
    const std::string gateway = network.gateway_ipv4().empty() ? network.gateway_ipv6() : network.gateway_ipv4();
    const auto reply = HelperApp::instance()->ping_host(remote.host, remote.port, gateway);

    const int loss = reply ? static_cast<int>(reply->loss_percent) : kAllLost;
    if (reply) Logger::print(L"ping %s: %d ms", server.name().c_str(), static_cast<int>(reply->milliseconds));
    server.record_ping_loss(loss);
    server.set_ping(loss >= kAllLost || reply->milliseconds < 0 ? Server::kUnknownPing
                                                                : static_cast<int>(reply->milliseconds));
}

void ping_servers_sweep(const PingThread& thread) {
    Clock::time_point next = Clock::now();
    for (const auto& server : all_active_servers()) {
        if (!is_ping_due(*server)) continue;
        if (!thread.sleep_until(next) || !NetworkMonitor::instance()->is_internet_available()) return;
        next = Clock::now() + kPingSpacing;
        ping_server(*server);
    }
}

void ping_thread_main(const PingThread& thread) {
    CCrashHandler::install_thread_crash_handlers();
    while (thread.sleep_until(Clock::now() + kPauseBetweenSweeps)) {
        if (settings_get_ping_servers_for_reachability()) ping_servers_sweep(thread);
    }
}

}  // namespace

// Without its thread the servers show no ping times; the rest of the program goes on as before.
void start_ping_thread() {
    if (!ping_thread.start(ping_thread_main)) {
        Logger::print(L"Cannot create the event of the server-ping thread (error %lu); servers are not pinged",
                      GetLastError());
    }
}

void ask_ping_thread_to_stop() {
    ping_thread.ask_to_stop();
}

void stop_ping_thread() {
    ping_thread.stop();
}
