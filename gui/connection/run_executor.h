// Carries out what the connection machine decides, in order and on the dispatcher's queue.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "gui/connection/connection_controller.h"
#include "gui/connection/connection_machine.h"
#include "gui/runtime/dispatch_timer.h"

// The machine calls the actions under the dispatcher's lock; they only queue their work.
class RunExecutor final : public ConnectionMachine::Actions, private ConnectionController::Delegate {
public:
    using ConnectionPtr = ConnectionMachine::ConnectionPtr;
    using MachineEvent = std::function<void(ConnectionMachine&)>;

    struct Dispatcher {
        std::function<void(const MachineEvent&)> feed;  // runs the event under the dispatcher's lock
        std::function<void()> refresh_network;
    };

    explicit RunExecutor(Dispatcher dispatcher);
    ~RunExecutor() override;  // no run may be under way

    void set_state(const ConnectionPtr& connection, ConnectionState state) override;
    void start_run(const ConnectionPtr& connection) override;
    void stop_run(bool keep_kill_switch) override;
    void set_timer(std::chrono::milliseconds delay) override;
    void refresh_network() override;
    void report(const ConnectionPtr& connection, ConnectionMachine::Report report) override;

    void check_system_proxy();

    // Whether the connections show every state that was decided.
    bool is_up_to_date() const { return states_to_set_ == 0; }

private:
    void begin_run(const ConnectionPtr& connection);
    void report_lost_connection();

    void run_connecting() override;
    void run_connected(bool with_kill_switch) override;
    void run_lost() override;
    void run_finished(bool kill_switch_active) override;

    const Dispatcher dispatcher_;
    const std::shared_ptr<dispatch_queue> queue_;
    std::atomic<int> states_to_set_ = 0;
    const std::shared_ptr<std::atomic<bool>> alert_showing_ = std::make_shared<std::atomic<bool>>(false);

    // Under the dispatcher's lock.
    std::shared_ptr<dispatch_source_timer> timer_;
    uint64_t timer_number_ = 0;

    // On the queue.
    std::shared_ptr<ConnectionController> controller_;  // while a run is under way
    bool has_run_ = false;
};
