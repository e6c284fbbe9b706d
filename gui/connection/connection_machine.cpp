#include "gui/connection/connection_machine.h"

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using State = ConnectionState;

namespace {

constexpr milliseconds kNetworkSettleTime = 2000ms;
constexpr milliseconds kReconnectAfterWake = 2100ms;
constexpr milliseconds kStableTime = 60s;
constexpr int kMostFailedStarts = 8;

// After the first, second, … failure.
milliseconds back_off(int failures) {
    constexpr milliseconds kDelays[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s};
    return kDelays[std::min<size_t>(failures, std::size(kDelays)) - 1];
}

}  // namespace

bool ConnectionMachine::is_dispatched(const ConnectionPtr& connection) const {
    return connection && (connection == connection_ || connection == pending_);
}

bool ConnectionMachine::dispatch(const ConnectionPtr& connection) {
    if (is_dispatched(connection) && phase_ != Phase::unavailable) return false;
    power_ = Power::awake;  // someone is using the computer, even if its wake went unannounced
    pending_ = connection;
    release();
    return true;
}

void ConnectionMachine::redispatch(const ConnectionPtr& fresh) {
    const bool ending = phase_ == Phase::stopping && afterwards_ != State::Suspended;
    if (phase_ == Phase::idle || ending) return;  // one that is pending will start with the present settings
    pending_ = fresh;
    release();
}

void ConnectionMachine::collect(const ConnectionPtr& connection) {
    if (!is_dispatched(connection)) return;
    if (connection == pending_) pending_ = nullptr;
    if (connection == connection_) {
        release();
    } else {
        actions_.set_state(connection, State::Cancelled);
    }
}

void ConnectionMachine::collect_all() {
    collect(ConnectionPtr(pending_));
    release();
}

void ConnectionMachine::run_refused() {
    if (phase_ != Phase::starting) return run_finished(/*kill_switch_active=*/false);
    enter(Phase::unavailable, State::Unavailable);
}

void ConnectionMachine::run_connecting() {
    if (phase_ == Phase::starting) actions_.set_state(connection_, State::Connecting);
}

void ConnectionMachine::run_connected(bool with_kill_switch) {
    if (phase_ != Phase::starting) return;
    kill_switch_ = with_kill_switch;
    failed_starts_ = 0;
    enter(Phase::connected, State::Connected);
    actions_.set_timer(kStableTime);
}

void ConnectionMachine::run_lost() {
    interrupt(Cause::failure);
}

void ConnectionMachine::run_finished(bool kill_switch_active) {
    const bool start_failed = phase_ == Phase::starting;
    if (!start_failed && afterwards_ != State::Suspended) return end(afterwards_);

    const Cause cause = start_failed ? Cause::failure : cause_;
    if (kill_switch_active) return end_behind_kill_switch(cause);
    if (start_failed && (!resuming_ || ++failed_starts_ == kMostFailedStarts)) return end(State::Failed);

    suspend(cause);
    if (!start_failed && cause == Cause::failure) actions_.report(connection_, Report::connection_lost);
}

void ConnectionMachine::uplink_changed(bool online, bool lost) {
    online_ = online;
    // The kill switch takes the uplink's routes away when the tunnel fails, often before anything else shows that,
    // and one family at a time.
    interrupt(kill_switch_ && lost ? Cause::failure : Cause::circumstances);
    resume_after(kNetworkSettleTime);
}

void ConnectionMachine::will_sleep() {
    power_ = Power::asleep;
    interrupt(Cause::circumstances);
}

void ConnectionMachine::woke_up() {
    if (power_ != Power::asleep) return;
    power_ = Power::settling;
    failures_ = failed_starts_ = 0;
    actions_.set_timer(kNetworkSettleTime);
}

void ConnectionMachine::timer_fired() {
    if (power_ == Power::settling) {
        power_ = Power::awake;
        actions_.refresh_network();
        resume_after(kReconnectAfterWake - kNetworkSettleTime);
    } else if (phase_ == Phase::suspended && can_start()) {
        start();
    } else if (phase_ == Phase::connected) {
        failures_ = 0;
    }
}

void ConnectionMachine::enter(Phase phase, State state) {
    phase_ = phase;
    actions_.set_state(connection_, state);
}

// Sets the connection on its way to an idle state, where the pending one takes over.
void ConnectionMachine::release() {
    switch (phase_) {
        case Phase::idle: return start_pending();
        case Phase::unavailable:
        case Phase::suspended: return end(State::NotConnected);
        case Phase::starting: return stop(State::Cancelling, State::Cancelled);
        case Phase::connected: return stop(State::Disconnecting, State::NotConnected);
        case Phase::stopping:
            if (afterwards_ != State::Suspended) return;
            afterwards_ = State::NotConnected;
            return enter(Phase::stopping, State::Disconnecting);
    }
}

void ConnectionMachine::stop(State meanwhile, State afterwards) {
    afterwards_ = afterwards;
    enter(Phase::stopping, meanwhile);
    // Only the user's own wish opens the network.
    actions_.stop_run(/*keep_kill_switch=*/afterwards == State::Suspended);
}

// Stops the run so as to start another. Whether the kill switch forbids that is known only when it has finished.
void ConnectionMachine::interrupt(Cause cause) {
    if (phase_ != Phase::starting && phase_ != Phase::connected) return;
    cause_ = cause;
    stop(kill_switch_ ? State::Disconnecting : State::Suspending, State::Suspended);
}

void ConnectionMachine::end(State state) {
    enter(Phase::idle, state);
    connection_ = nullptr;
    start_pending();
}

void ConnectionMachine::end_behind_kill_switch(Cause cause) {
    const ConnectionPtr ended = connection_;
    end(State::Failed);
    actions_.report(ended,
                    cause == Cause::failure ? Report::kill_switch_after_failure : Report::kill_switch_after_suspension);
}

void ConnectionMachine::start_pending() {
    if (!pending_) return;
    connection_ = std::exchange(pending_, nullptr);
    resuming_ = false;
    failures_ = failed_starts_ = 0;
    if (!can_start()) return suspend(Cause::circumstances);
    start();
}

void ConnectionMachine::start() {
    kill_switch_ = false;
    enter(Phase::starting, State::Starting);
    actions_.start_run(connection_);
}

void ConnectionMachine::suspend(Cause cause) {
    resuming_ = true;
    enter(Phase::suspended, State::Suspended);
    resume_after(cause == Cause::failure ? back_off(++failures_) : kNetworkSettleTime);
}

// Without a network, or asleep, the event that ends that condition sets the timer instead.
void ConnectionMachine::resume_after(milliseconds delay) {
    if (phase_ == Phase::suspended && can_start()) actions_.set_timer(delay);
}
