// Every decision about which connection runs and in what state it is, apart from threads, timers and the helper.
#pragma once

#include <chrono>
#include <memory>

#include "gui/settings/model/connection_type.h"

class Connection;

// Not synchronised. A "run" is one start of a connection's engine; there is at most one, and each ends with exactly
// one call of run_refused or run_finished.
class ConnectionMachine {
public:
    using ConnectionPtr = std::shared_ptr<Connection>;

    enum class Report { connection_lost, kill_switch_after_failure, kill_switch_after_suspension };

    // Carried out in the order of the calls. None may call the machine before it returns.
    class Actions {
    public:
        virtual ~Actions() = default;

        virtual void set_state(const ConnectionPtr& connection, ConnectionState state) = 0;
        virtual void start_run(const ConnectionPtr& connection) = 0;
        virtual void stop_run(bool keep_kill_switch) = 0;
        virtual void set_timer(std::chrono::milliseconds delay) = 0;  // replaces the one that is running
        virtual void refresh_network() = 0;
        virtual void report(const ConnectionPtr& connection, Report report) = 0;
    };

    explicit ConnectionMachine(Actions& actions) : actions_(actions) {}

    // Wishes. A connection that is dispatched takes the place of the running one and of any that waits.
    bool dispatch(const ConnectionPtr& connection);
    void redispatch(const ConnectionPtr& fresh);
    void collect(const ConnectionPtr& connection);
    void collect_all();

    // The run.
    void run_refused();  // its server is offline, and nothing was started
    void run_connecting();
    void run_connected(bool with_kill_switch);
    void run_lost();
    void run_finished(bool kill_switch_active);

    // The computer.
    void uplink_changed(bool online, bool lost);  // `lost`: the uplink of a family has gone
    void will_sleep();
    void woke_up();
    void timer_fired();

    const ConnectionPtr& connection() const { return connection_; }  // null while idle
    const ConnectionPtr& pending() const { return pending_; }
    bool is_dispatched(const ConnectionPtr& connection) const;
    bool is_active() const { return phase_ == Phase::starting || phase_ == Phase::connected || pending_; }

private:
    enum class Phase { idle, unavailable, starting, connected, stopping, suspended };
    enum class Power { awake, asleep, settling };
    enum class Cause { failure, circumstances };

    void enter(Phase phase, ConnectionState state);
    void release();
    void stop(ConnectionState meanwhile, ConnectionState afterwards);
    void interrupt(Cause cause);
    void end(ConnectionState state);
    void end_behind_kill_switch(Cause cause);
    void start_pending();
    void start();
    void suspend(Cause cause);
    void resume_after(std::chrono::milliseconds delay);
    bool can_start() const { return online_ && power_ == Power::awake; }

    Actions& actions_;
    ConnectionPtr connection_;
    ConnectionPtr pending_;
    Phase phase_ = Phase::idle;
    Power power_ = Power::awake;
    bool online_ = true;

    bool kill_switch_ = false;
    bool resuming_ = false;  // the run was not asked for by the user, so a failed start is tried again
    int failures_ = 0;       // since the connection last stayed up for a while
    int failed_starts_ = 0;  // in a row

    // While stopping.
    ConnectionState afterwards_ = ConnectionState::NotConnected;
    Cause cause_ = Cause::failure;
};
