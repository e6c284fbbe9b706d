// Follows the computer's adapters, routes, name servers and proxy settings, and announces their changes.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/api/network_environment.h"
#include "gui/connection/network/snapshot.h"

class dispatch_queue;

// Any thread may call anything. It describes the physical uplink, also while a tunnel holds the default route.
// Posts the four "NetworkConfiguration…DidChange" notifications, without an object, on a queue of its own.
class NetworkMonitor final : public NetworkEnvironment {
public:
    // Takes the first snapshot, and becomes the process-wide monitor and the API client's network environment.
    NetworkMonitor();
    ~NetworkMonitor() override;

    static NetworkMonitor* instance();  // null while there is none

    // The dispatcher starts and stops the monitor.
    void start();
    void stop();

    // Takes a fresh snapshot before it returns; does nothing while stopped or while the program quits.
    void update();

    NetworkSnapshot snapshot() const;
    bool is_internet_available() override;
    bool has_ipv4() const { return snapshot().ipv4.is_usable(); }
    bool has_ipv6() const { return snapshot().ipv6.is_usable(); }
    std::string primary_ipv4_address() const { return snapshot().ipv4.address; }
    std::string primary_ipv6_address() const { return snapshot().ipv6.address; }
    std::string gateway_ipv4() const { return snapshot().ipv4.gateway; }
    std::string gateway_ipv6() const { return snapshot().ipv6.gateway; }
    std::string primary_interface_name() const { return snapshot().primary_interface_name(); }
    PrimaryRouteInfo primary_route_info() const;
    std::vector<ShareableAddress> shareable_addresses() const { return snapshot().shareable_addresses(); }
    std::vector<std::string> dns_servers() override;

    void note_server_date(const std::string& date, const std::string& host, int64_t wall_ms,
                          uint64_t ticks_ms) override;
    void note_certificate_clock_failure(const std::string& host) override;

private:
    struct Watches;

    void announce_changes(const NetworkSnapshot& before, const NetworkSnapshot& after);
    void announce(const char* name);

    const std::shared_ptr<dispatch_queue> queue_;
    std::atomic<bool> started_ = false;
    std::unique_ptr<Watches> watches_;  // between start and stop

    std::mutex update_mutex_;  // keeps the snapshots in order; taken before mutex_
    mutable std::mutex mutex_;
    NetworkSnapshot snapshot_;
};
