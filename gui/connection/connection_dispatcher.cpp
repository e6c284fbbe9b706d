#include "gui/connection/connection_dispatcher.h"

#include <atomic>
#include <thread>

#include "common/text.h"
#include "gui/connection/connection_host.h"
#include "gui/connection/network_monitor.h"
#include "gui/connection/run_executor.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"
#include "gui/settings/model/connection.h"

namespace {

constexpr std::chrono::milliseconds kCollectPollInterval{100};
constexpr std::chrono::milliseconds kCollectLimit{30'000};

std::atomic<ConnectionDispatcher*> the_dispatcher = nullptr;

}  // namespace

ConnectionDispatcher::ConnectionDispatcher()
    : monitor_(*NetworkMonitor::instance()),
      executor_(std::make_unique<RunExecutor>(RunExecutor::Dispatcher{
          .feed = [this](const RunExecutor::MachineEvent& event) { feed(event); },
          .refresh_network = [this] { refresh_network(); },
      })),
      machine_(*executor_) {
    const auto observe = [this](const char* name, const std::function<void()>& reaction) {
        observations_.push_back(std::make_unique<Observation>(name, [reaction](Notification) { reaction(); }));
    };
    // A new link is announced before its addresses; whichever comes first finds the uplink changed.
    observe(kNetworkConfigurationLinkDidChange, [this] { handle_network_change(); });
    observe(kNetworkConfigurationAddressesDidChange, [this] { handle_network_change(); });
    observe(kNetworkConfigurationDNSAddressesDidChange, [this] { handle_dns_change(); });
    observe(kNetworkConfigurationProxiesDidChange, [this] { executor_->check_system_proxy(); });

    the_dispatcher = this;
    set_connection_collector(this);
    monitor_.start();
}

ConnectionDispatcher::~ConnectionDispatcher() {
    set_connection_collector(nullptr);
    the_dispatcher = nullptr;
    monitor_.stop();
    observations_.clear();
    collect_all(/*wait=*/true);
    executor_.reset();
}

ConnectionDispatcher* ConnectionDispatcher::instance() {
    return the_dispatcher;
}

bool ConnectionDispatcher::dispatch(const std::shared_ptr<Connection>& connection) {
    if (!connection || application_quitting) return false;

    // A change that the monitor has yet to announce would otherwise interrupt this start.
    refresh_network();
    if (!monitor_.is_internet_available() && !is_dispatched(connection)) {
        DisplayError::DisplayTitle(L"Not connected to network",
                                   L"Please connect to network before connecting to a VPN server\n\nCode V34A3D");
        return false;
    }

    const std::lock_guard lock(mutex_);
    if (application_quitting || !machine_.dispatch(connection)) return false;
    current_ = connection;
    return true;
}

bool ConnectionDispatcher::redispatch() {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Connection> running = machine_.connection();
    if (!running) return false;
    if (machine_.pending() || application_quitting) return true;
    lock.unlock();

    Logger::print(L"connection dispatcher redispatching");
    const std::shared_ptr<Connection> found = connection_host().find_connection(running->qualified_id());

    lock.lock();
    if (machine_.connection() != running || machine_.pending()) return true;  // a newer wish came meanwhile
    machine_.redispatch(found ? found : running);
    if (found && machine_.is_dispatched(found)) current_ = found;
    return true;
}

void ConnectionDispatcher::collect(const std::shared_ptr<Connection>& connection, bool wait) {
    feed([&](ConnectionMachine& machine) { machine.collect(connection); });
    if (wait) wait_until([&] { return !is_dispatched(connection) && executor_->is_up_to_date(); });
}

void ConnectionDispatcher::collect_all(bool /*wait*/) {
    feed(&ConnectionMachine::collect_all);
    wait_until([this] { return all_idle(); });
}

std::shared_ptr<Connection> ConnectionDispatcher::current_connection() const {
    const std::lock_guard lock(mutex_);
    return current_;
}

bool ConnectionDispatcher::is_dispatched(const std::shared_ptr<Connection>& connection) const {
    const std::lock_guard lock(mutex_);
    return machine_.is_dispatched(connection);
}

bool ConnectionDispatcher::has_active_connection() const {
    const std::lock_guard lock(mutex_);
    return machine_.is_active();
}

bool ConnectionDispatcher::all_idle() const {
    const std::lock_guard lock(mutex_);
    return !machine_.connection() && executor_->is_up_to_date();
}

void ConnectionDispatcher::host_will_sleep() {
    Logger::print(L"Connection dispatcher: host is going to sleep");
    feed(&ConnectionMachine::will_sleep);
}

void ConnectionDispatcher::host_woke_up() {
    Logger::print(L"Connection dispatcher: host woke up");
    feed(&ConnectionMachine::woke_up);
}

void ConnectionDispatcher::host_going_down() {
    if (application_quitting) return;
    Logger::print(L"Connection dispatcher; host is going down");

    // Without the block Windows is less patient, which is no reason to leave the network as it is.
    HWND window = connection_host().main_window();
    const bool blocked = ShutdownBlockReasonCreate(window, L"Disconnecting connections(s)");
    collect_all(/*wait=*/true);
    if (HelperApp* helper = HelperApp::instance()) helper->shutdown();
    Logger::print(L"Connection dispatcher; system shutdown can proceed");
    if (blocked) ShutdownBlockReasonDestroy(window);
}

void ConnectionDispatcher::feed(const std::function<void(ConnectionMachine&)>& event) {
    const std::lock_guard lock(mutex_);
    event(machine_);
}

void ConnectionDispatcher::wait_until(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + kCollectLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return log_busy_connections();
        std::this_thread::sleep_for(kCollectPollInterval);
    }
}

void ConnectionDispatcher::log_busy_connections() const {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Connection> busy = machine_.connection();
    lock.unlock();
    if (!busy) return;
    Logger::print(L"collect timed out waiting for %s (state %d)", busy->qualified_id().c_str(),
                  static_cast<int>(busy->state()));
}

void ConnectionDispatcher::refresh_network() {
    monitor_.update();
    handle_network_change();
}

// The monitor also announces addresses that are not the uplink's; they are no reason to restart.
void ConnectionDispatcher::handle_network_change() {
    const std::lock_guard lock(mutex_);
    const NetworkSnapshot network = monitor_.snapshot();
    if (network.ipv4 == ipv4_uplink_ && network.ipv6 == ipv6_uplink_) return;
    const bool lost = loses_an_uplink({.ipv4 = ipv4_uplink_, .ipv6 = ipv6_uplink_}, network);
    ipv4_uplink_ = network.ipv4;
    ipv6_uplink_ = network.ipv6;
    machine_.uplink_changed(network.is_internet_available(), lost);
}

// A connection changes the name servers itself. Its controller acts when the engine finds its own ones dead.
void ConnectionDispatcher::handle_dns_change() const {
    const std::string servers = common::join(monitor_.dns_servers(), ", ");
    Logger::print(L"Connection dispatcher: the DNS servers are now %S", servers.empty() ? "none" : servers.c_str());
}
