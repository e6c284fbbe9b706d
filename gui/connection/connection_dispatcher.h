// Runs one connection at a time, and keeps it up through failures, network changes, sleep and wake.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "gui/connection/connection_machine.h"
#include "gui/connection/network/snapshot.h"
#include "gui/settings/model/connection_control.h"

class NetworkMonitor;
class Observation;
class RunExecutor;

// Any thread may call anything; nothing here waits for the main thread. States are set and announced on the
// dispatcher's queue, in order.
class ConnectionDispatcher final : public ConnectionCollector {
public:
    // Becomes the process-wide dispatcher and the model's collector, and starts the network monitor, which must
    // exist. It needs neither the settings nor the helper client before the first dispatch.
    ConnectionDispatcher();
    ~ConnectionDispatcher() override;

    static ConnectionDispatcher* instance();  // null while there is none

    // Makes the connection the current one and starts it, once an earlier one has stopped. False while the program
    // quits, when it is dispatched already, and without a network, which also shows an error box.
    bool dispatch(const std::shared_ptr<Connection>& connection);

    // Starts the dispatched connection afresh, with the present settings. False when there is none.
    bool redispatch();

    // Brings the connection to an idle state. With `wait` it returns when that is done, or after 30 s.
    void collect(const std::shared_ptr<Connection>& connection, bool wait) override;

    // Collects everything and, whatever `wait` says, returns only when all is idle, or after 30 s.
    void collect_all(bool wait);

    std::shared_ptr<Connection> current_connection() const;  // the last one dispatched; may be null
    bool is_dispatched(const std::shared_ptr<Connection>& connection) const override;
    bool has_active_connection() const;
    bool all_idle() const;

    // These two return at once.
    void host_will_sleep();
    void host_woke_up();

    // On the main thread, for WM_ENDSESSION: disconnects and lets go of the helper service.
    void host_going_down();

private:
    void feed(const std::function<void(ConnectionMachine&)>& event);
    void wait_until(const std::function<bool()>& done) const;
    void log_busy_connections() const;
    void refresh_network();
    void handle_network_change();
    void handle_dns_change() const;

    NetworkMonitor& monitor_;

    // Its holders call no connection and no observer. It is taken before the monitor's lock.
    mutable std::mutex mutex_;
    std::unique_ptr<RunExecutor> executor_;
    ConnectionMachine machine_;
    std::shared_ptr<Connection> current_;
    Uplink ipv4_uplink_;  // as the machine last heard of them
    Uplink ipv6_uplink_;

    std::vector<std::unique_ptr<Observation>> observations_;
};
