#include "gui/connection/network_monitor.h"

#include <utility>

#include "common/utf.h"
#include "gui/connection/clock_watch.h"
#include "gui/connection/network/change_sources.h"
#include "gui/connection/network/system_survey.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"

namespace {

constexpr std::chrono::milliseconds kBurstLength{300};

constexpr wchar_t kIpv4InterfacesKey[] = LR"(SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces)";
constexpr wchar_t kIpv6InterfacesKey[] = LR"(SYSTEM\CurrentControlSet\Services\Tcpip6\Parameters\Interfaces)";
constexpr wchar_t kInternetSettingsKey[] = LR"(Software\Microsoft\Windows\CurrentVersion\Internet Settings)";

std::atomic<NetworkMonitor*> the_monitor = nullptr;

// Windows reports one change as a burst of events, through states that mean nothing. This runs a job once after it.
class AfterBurst {
public:
    AfterBurst(const std::shared_ptr<dispatch_queue>& queue, dispatch_job job) : timer_(queue) {
        timer_.set_timer(kBurstLength);
        timer_.set_event_handler([due = due_, job = std::move(job)] {
            *due = false;
            job();
        });
    }

    std::function<void()> trigger() {
        return [this] {
            if (!due_->exchange(true)) timer_.resume();
        };
    }

private:
    const std::shared_ptr<std::atomic<bool>> due_ = std::make_shared<std::atomic<bool>>(false);
    dispatch_source_timer timer_;
};

void log_uplink(const wchar_t* family, const Uplink& uplink) {
    if (!uplink.is_usable()) return Logger::print(L"Network monitor: no %s uplink", family);
    Logger::print(L"Network monitor: %s uplink on %s, address %S, gateway %S", family,
                  common::to_wide(uplink.interface_name).c_str(), uplink.address.c_str(),
                  uplink.gateway.empty() ? "none" : uplink.gateway.c_str());
}

}  // namespace

struct NetworkMonitor::Watches {
    explicit Watches(NetworkMonitor& monitor)
        : update(monitor.queue_, [&monitor] { monitor.update(); }),
          announce_proxies(monitor.queue_, [] { post_notification(nullptr, kNetworkConfigurationProxiesDidChange); }) {}

    AfterBurst update;
    AfterBurst announce_proxies;
    IpChangeSource routes{update.trigger()};
    RegistryChangeSource dns{HKEY_LOCAL_MACHINE, {kIpv4InterfacesKey, kIpv6InterfacesKey}, update.trigger()};
    RegistryChangeSource proxies{HKEY_CURRENT_USER, {kInternetSettingsKey}, announce_proxies.trigger()};
};

NetworkMonitor::NetworkMonitor() : queue_(make_dispatch_queue("com.zembric.networkmonitor")) {
    if (const auto survey = survey_network()) snapshot_ = describe_network(*survey, {});
    the_monitor = this;
    set_network_environment(this);
}

NetworkMonitor::~NetworkMonitor() {
    set_network_environment(nullptr);
    the_monitor = nullptr;
    stop();
    queue_->stop();
}

NetworkMonitor* NetworkMonitor::instance() {
    return the_monitor;
}

void NetworkMonitor::start() {
    if (started_.exchange(true)) return;
    watches_ = std::make_unique<Watches>(*this);
    update();  // for what changed before the watches began
}

void NetworkMonitor::stop() {
    if (started_.exchange(false)) watches_.reset();
}

void NetworkMonitor::update() {
    if (!started_ || application_quitting) return;
    const std::lock_guard update_lock(update_mutex_);
    const auto survey = survey_network();
    if (!survey) return;

    const NetworkSnapshot before = snapshot();
    const NetworkSnapshot after = describe_network(*survey, before);
    {
        const std::lock_guard lock(mutex_);
        snapshot_ = after;
    }
    announce_changes(before, after);
}

void NetworkMonitor::announce_changes(const NetworkSnapshot& before, const NetworkSnapshot& after) {
    if (before.ipv4 != after.ipv4) log_uplink(L"IPv4", after.ipv4);
    if (before.ipv6 != after.ipv6) log_uplink(L"IPv6", after.ipv6);

    if (before.ipv4.luid != after.ipv4.luid || before.ipv6.luid != after.ipv6.luid) {
        announce(kNetworkConfigurationLinkDidChange);
    }
    if (before.ipv4 != after.ipv4 || before.ipv6 != after.ipv6 ||
        before.shareable_addresses() != after.shareable_addresses()) {
        announce(kNetworkConfigurationAddressesDidChange);
    }
    if (before.dns_servers != after.dns_servers) announce(kNetworkConfigurationDNSAddressesDidChange);
}

void NetworkMonitor::announce(const char* name) {
    dispatch_async(*queue_, [name] { post_notification(nullptr, name); });
}

NetworkSnapshot NetworkMonitor::snapshot() const {
    const std::lock_guard lock(mutex_);
    return snapshot_;
}

bool NetworkMonitor::is_internet_available() {
    return snapshot().is_internet_available();
}

PrimaryRouteInfo NetworkMonitor::primary_route_info() const {
    const NetworkSnapshot now = snapshot();
    return {now.ipv4.address, now.ipv6.address,        now.ipv4.luid,
            now.ipv6.luid,    now.ipv4.interface_name, now.ipv6.interface_name};
}

std::vector<std::string> NetworkMonitor::dns_servers() {
    return snapshot().dns_servers;
}

void NetworkMonitor::note_server_date(const std::string& date, const std::string& host, int64_t wall_ms,
                                      uint64_t ticks_ms) {
    ::note_server_date(date, host, wall_ms, ticks_ms);
}

void NetworkMonitor::note_certificate_clock_failure(const std::string& host) {
    ::note_certificate_clock_failure(host);
}
