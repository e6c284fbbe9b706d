#include "gui/shell/accounts/server_pinger.h"

#include <algorithm>
#include <thread>

#include "common/crash_handler.h"
#include "common/handle.h"
#include "gui/connection/network_monitor.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/logger.h"
#include "gui/settings/model/server.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/accounts/account_queries.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPauseBetweenSweeps = 2500ms;
constexpr auto kPingSpacing = 125ms;
constexpr int kAllLost = 100;

// Its thread, and the event that tells it to stop. We keep clear of a stop token: a wait on one registers a
// std::stop_callback, whose destructor waits while the stopping thread runs the callback. A quit hung for good with the
// ping thread in that destructor and the main thread joining it. The C++ library of our MinGW toolchain has no futex
// to wait on there; that its wait missed the wake-up is our reading of the hang, not a proven cause. A kernel event
// leaves no such doubt.
class PingThread {
public:
    ~PingThread() { stop(); }

    void start(void (*body)(const PingThread&)) {
        if (thread_.joinable()) return;
        stop_event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this, body] { body(*this); });
    }

    void ask_to_stop() const {
        if (stop_event_) SetEvent(stop_event_.get());
    }

    void stop() {
        ask_to_stop();
        if (thread_.joinable()) thread_.join();
    }

    // False when the thread is to stop. A timed wait may end a little before its time-out, so it goes round until the
    // time has come: pings never start closer together than their spacing.
    bool sleep_until(Clock::time_point time) const {
        for (;;) {
            const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(time - Clock::now()), 0ms);
            if (WaitForSingleObject(stop_event_.get(), static_cast<DWORD>(left.count())) != WAIT_TIMEOUT) return false;
            if (left == 0ms || Clock::now() >= time) return true;
        }
    }

private:
    common::Handle stop_event_;
    std::thread thread_;
};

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

void start_ping_thread() {
    ping_thread.start(ping_thread_main);
}

void ask_ping_thread_to_stop() {
    ping_thread.ask_to_stop();
}

void stop_ping_thread() {
    ping_thread.stop();
}
