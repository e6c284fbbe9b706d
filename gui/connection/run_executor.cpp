#include "gui/connection/run_executor.h"

#include <bit>

#include "gui/connection/connection_host.h"
#include "gui/connection/proxy_sharing.h"
#include "gui/connection/system_proxy_check.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"
#include "gui/settings/model/server.h"
#include "gui/settings/program_settings.h"

using Report = ConnectionMachine::Report;

RunExecutor::RunExecutor(Dispatcher dispatcher)
    : dispatcher_(std::move(dispatcher)), queue_(make_dispatch_queue("com.zembric.connection.dispatcher")) {}

RunExecutor::~RunExecutor() {
    dispatcher_.feed([this](ConnectionMachine&) { timer_.reset(); });
    queue_->stop();
}

void RunExecutor::set_state(const ConnectionPtr& connection, ConnectionState state) {
    ++states_to_set_;
    dispatch_async(*queue_, [=, this] {
        // Cancelled alone leaves the byte totals, which a cancelled restart would hand on to the next connection.
        if (state == ConnectionState::Cancelled) connection->set_state(ConnectionState::NotConnected, /*notify=*/false);
        connection->set_state(state, /*notify=*/false);
        --states_to_set_;  // before the observers ask whether all is idle
        post_notification(connection.get(), kConnectionStateChanged);
    });
}

void RunExecutor::start_run(const ConnectionPtr& connection) {
    dispatch_async(*queue_, [=, this] { begin_run(connection); });
}

void RunExecutor::begin_run(const ConnectionPtr& connection) {
    if (const auto server = connection->server(); server && server->status() == ServerStatus::Offline) {
        Logger::print(L"Not connecting to %s: the server is unavailable (V34A3A)", server->name().c_str());
        return dispatcher_.feed(&ConnectionMachine::run_refused);
    }
    commit_pending_proxy_share();
    has_run_ = true;
    controller_ = std::make_shared<ConnectionController>(connection, static_cast<Delegate&>(*this));
    connection->set_controller(controller_);
    controller_->start();
}

void RunExecutor::stop_run(bool keep_kill_switch) {
    dispatch_async(*queue_, [=, this] {
        if (controller_) controller_->stop(keep_kill_switch);
    });
}

// A timer that is replaced may have queued its handler already.
void RunExecutor::set_timer(std::chrono::milliseconds delay) {
    timer_ = start_timer(queue_, delay, /*repeat=*/{}, [this, number = ++timer_number_] {
        dispatcher_.feed([&](ConnectionMachine& machine) {
            if (number == timer_number_ && !application_quitting) machine.timer_fired();
        });
    });
}

void RunExecutor::refresh_network() {
    dispatch_async(*queue_, dispatcher_.refresh_network);
}

void RunExecutor::report(const ConnectionPtr& connection, Report report) {
    dispatch_async(*queue_, [=, this] {
        if (application_quitting) return;
        if (report == Report::connection_lost) return report_lost_connection();
        Logger::print(L"Not connecting again: the VPN killswitch is active (V34A42)");
        post_notification(connection.get(), report == Report::kill_switch_after_failure
                                                ? kConnectionKillswitchActiveAfterFailure
                                                : kConnectionKillswitchActiveAfterSuspension);
    });
}

void RunExecutor::report_lost_connection() {
    Logger::print(L"The VPN connection stopped unexpectedly and will be restarted (V34A43)");
    connection_host().send_crash_dumps(std::bit_cast<FILETIME>(settings_update_last_launch_date()));

    if (!settings_get_show_alert_upon_connection_failure() || alert_showing_->exchange(true)) return;
    connection_host().show_alert({
        .title = L"Connection failure",
        .content = L"The VPN connection stopped unexpectedly. The app connects again by itself.\n\nCode V34A43",
        .verification = L"Do not show this message again",
        .on_closed =
            [showing = alert_showing_](bool verified) {
                if (verified) settings_set_show_alert_upon_connection_failure(false);
                *showing = false;
            },
    });
}

// Before its first run this process may be a second instance, which must leave the first one's proxy alone.
void RunExecutor::check_system_proxy() {
    dispatch_async(*queue_, [this] {
        if (controller_) {
            controller_->check_system_proxy();
        } else if (has_run_ && !application_quitting) {
            remove_leftover_system_proxy();
        }
    });
}

void RunExecutor::run_connecting() {
    dispatcher_.feed(&ConnectionMachine::run_connecting);
}

void RunExecutor::run_connected(bool with_kill_switch) {
    dispatcher_.feed([=](ConnectionMachine& machine) { machine.run_connected(with_kill_switch); });
}

void RunExecutor::run_lost() {
    dispatcher_.feed(&ConnectionMachine::run_lost);
}

void RunExecutor::run_finished(bool kill_switch_active) {
    dispatch_async(*queue_, [=, this] {
        controller_.reset();
        dispatcher_.feed([=](ConnectionMachine& machine) { machine.run_finished(kill_switch_active); });
    });
}
