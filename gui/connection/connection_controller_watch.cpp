// ConnectionController: the watch over a connection that is up.
#include "common/text.h"
#include "gui/connection/connection_controller.h"
#include "gui/connection/network_monitor.h"
#include "gui/connection/system_proxy_check.h"
#include "gui/connection/tunnel_checks.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/settings/model/server.h"

namespace {

constexpr std::chrono::seconds kPollInterval{1};
constexpr std::chrono::seconds kRenegotiationTime{3};

std::vector<std::string> present_dns_servers() {
    NetworkMonitor::instance()->update();
    return NetworkMonitor::instance()->dns_servers();
}

}  // namespace

// A job that does nothing once the watch has ended.
std::function<void()> ConnectionController::while_watching(std::function<void(ConnectionController&)> action) {
    return [weak = weak_from_this(), action = std::move(action)] {
        const auto self = weak.lock();
        if (self && self->phase_ == Phase::watching && !self->is_stopping()) action(*self);
    };
}

void ConnectionController::begin_watching() {
    phase_ = Phase::watching;
    for (const auto tick : {&ConnectionController::poll_transferred_bytes, &ConnectionController::post_statistics}) {
        timers_.push_back(start_timer(queue_, kPollInterval, kPollInterval, while_watching(tick)));
    }
    for (const char* name : {kHelperResetState, kHelperStateChanged}) {
        observations_.push_back(std::make_unique<Observation>(name, [this](Notification) {
            dispatch_async(*queue_, while_watching(&ConnectionController::check_helper));
        }));
    }
    delegate_.run_connected(wants_kill_switch());

    dns_servers_at_start_ = present_dns_servers();  // which also lets the requests below use the tunnel's
    if (type_ == ConnectionType::DNS) return;       // it has no tunnel to ask through
    checks_ = std::make_shared<TunnelChecks>(connection_, tunnel_proxy_url(), queue_);
    checks_->look_up_public_addresses();
    const auto connection = connection_.lock();
    const auto server = connection ? connection->server() : nullptr;
    if (server && server->reachability_check()) checks_->check_reachability();
}

void ConnectionController::end_watching() {
    connected_at_ms_ = 0;
    timers_.clear();
    renegotiation_timer_.reset();
    observations_.clear();
    checks_.reset();
}

// The engine's own listener leads into the tunnel whether or not it was made the system proxy.
std::string ConnectionController::tunnel_proxy_url() const {
    std::string host;
    uint16_t port = 0;
    if (!socks_listener(host, port)) return {};
    return "socks5h://" + (common::contains(host, ":") ? '[' + host + ']' : host) + ':' + std::to_string(port);
}

void ConnectionController::poll_transferred_bytes() {
    const auto transferred = HelperApp::instance()->get_transferred(config_name());
    if (!transferred) return lose(L"its engine has stopped");
    if (!transferred->valid) return check_helper();
    if (const auto connection = connection_.lock()) {
        connection->add_bytes_received(transferred->bytes_in);
        connection->add_bytes_sent(transferred->bytes_out);
    }
}

void ConnectionController::post_statistics() {
    if (const auto connection = connection_.lock()) post_notification(connection.get(), kConnectionStatisticsChanged);
}

// A helper that is merely slow to answer is neither of these.
void ConnectionController::check_helper() {
    const HelperApp& helper = *HelperApp::instance();
    if (helper.is_resetting()) return lose(L"the VPN helper is resetting");
    if (helper.availability_failure() != HelperApp::AvailabilityFailure::none) lose(L"the VPN helper is gone");
}

void ConnectionController::check_system_proxy() {
    dispatch_async(*queue_, while_watching(&ConnectionController::compare_system_proxy));
}

void ConnectionController::compare_system_proxy() {
    const auto connection = connection_.lock();
    if (!connection || options_.omit_system_proxy || connection->has_proxy_directive() != ProxyDirective::Single)
        return;

    const bool changed = system_proxy_was_changed_by_others();
    if (changed && !proxy_change_reported_) {
        Logger::print(L"Another program changed the system proxy settings (V34A48)");
        post_notification(nullptr, kNetworkUnexpectedProxyChange);
    }
    proxy_change_reported_ = changed;
}

void ConnectionController::handle_engine_event(EngineEvent event) {
    if (phase_ != Phase::watching) return;
    switch (event) {
        case EngineEvent::connection_reset: return await_renegotiation();
        case EngineEvent::redirector_failed: return lose(L"the traffic redirector failed");
        case EngineEvent::options_pushed:
            renegotiation_timer_.reset();
            // A renegotiated tunnel may have other name servers and leave by another address.
            NetworkMonitor::instance()->update();
            if (checks_) checks_->look_up_public_addresses();
            return;
        case EngineEvent::dns_timeout:
            // drovel keeps the name servers that it started with. If those are still the system's, a restart is futile.
            if (present_dns_servers() != dns_servers_at_start_) lose(L"its name servers have been replaced");
            return;
    }
}

// OpenVPN may get through by itself. The line may also be an old one, about a server that it tried while starting.
void ConnectionController::await_renegotiation() {
    if (renegotiation_timer_) return;
    const auto give_up = [](ConnectionController& self) {
        if (self.renegotiation_timer_) self.lose(L"the server reset the connection");
    };
    renegotiation_timer_ = start_timer(queue_, kRenegotiationTime, /*repeat=*/{}, while_watching(give_up));
}

void ConnectionController::lose(const wchar_t* reason) {
    phase_ = Phase::lost;
    Logger::print(L"Lost the connection %S: %s", config_name().c_str(), reason);
    delegate_.run_lost();
}
