#include "gui/connection/helper_session.h"

#include "common/text.h"
#include "gui/connection/config_folder.h"
#include "gui/connection/connection_host.h"
#include "gui/connection/system_proxy_check.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"

namespace {

constexpr std::chrono::milliseconds kCancelInterval{100};

ipc::ConnectionKind kind_of(ConnectionType type) {
    switch (type) {
        case ConnectionType::OpenVPN: return ipc::ConnectionKind::openvpn;
        case ConnectionType::Sirrow: return ipc::ConnectionKind::sirrow;
        case ConnectionType::Shadowsocks: return ipc::ConnectionKind::shadowsocks;
        case ConnectionType::DNS: return ipc::ConnectionKind::dns;
        case ConnectionType::Xray: return ipc::ConnectionKind::xray;
        default: return ipc::ConnectionKind::unknown;
    }
}

HelperLogLevel wanted_log_level() {
    return settings_get_verbose_logging() ? HelperLogLevel::verbose : HelperLogLevel::normal;
}

}  // namespace

bool HelperSession::start(const Plan& plan) {
    struct Step {
        bool (HelperSession::*run)(const Plan&);
        const wchar_t* failure;
    };
    static constexpr Step kSteps[] = {
        {&HelperSession::set_log_level, L"the VPN helper is not available"},
        {&HelperSession::check_kill_switch, L"the VPN killswitch is active"},
        {&HelperSession::name_programs, L"the VPN helper did not accept the engine's program"},
        {&HelperSession::write_files, L"its configuration could not be written"},
        {&HelperSession::add_config, L"the VPN helper did not accept its configuration"},
        {&HelperSession::find_remotes, L""},
        {&HelperSession::send_credentials, L"the VPN helper did not accept its credentials"},
        {&HelperSession::start_engine, L"its engine did not start"},
        {&HelperSession::find_engine_log, L""},
        {&HelperSession::wait_for_tunnel, L"the tunnel did not come up"},
        {&HelperSession::set_dns, L"its DNS servers could not be set"},
        {&HelperSession::start_kill_switch, L"the VPN killswitch did not start"},
        {&HelperSession::find_listeners, L"the VPN helper did not name its local proxy"},
    };

    helper_.reset_availability();
    for (const Step& step : kSteps) {
        if (aborted_) break;
        if ((this->*step.run)(plan) || aborted_) continue;
        Logger::print(L"Failed to connect %S: %s", plan.file.name.c_str(), step.failure);
        log_helper_reason();
        return false;
    }
    return !aborted_;
}

void HelperSession::tear_down(bool keep_kill_switch) {
    files_.reset();
    if (config_name().empty()) return;

    if (!session_ending) helper_.set_log_level(wanted_log_level());
    if (kill_switch_started_ && !keep_kill_switch && !helper_.stop_haltmere()) {
        Logger::print(L"Failed to stop the VPN killswitch");
    }
    if (engine_started_) {
        undo(&HelperApp::revert_dns, L"Failed to revert DNS");
        undo(&HelperApp::stop_config, L"Failed to stop connection");
    }
    undo(&HelperApp::remove_config, L"Failed to remove config");
    refresh_internet_settings();

    const std::lock_guard lock(mutex_);
    listeners_.clear();
}

std::string HelperSession::config_name() const {
    const std::lock_guard lock(mutex_);
    return name_;
}

std::vector<ListeningAddress> HelperSession::listening_addresses() const {
    const std::lock_guard lock(mutex_);
    return listeners_;
}

bool HelperSession::set_log_level(const Plan& /*plan*/) {
    return helper_.set_log_level(wanted_log_level());
}

// A kill switch that an earlier run left to protect, and that died, is not this run's to have armed again.
bool HelperSession::check_kill_switch(const Plan& /*plan*/) {
    return !helper_.is_haltmere_active() && helper_.let_go_of_dead_haltmere();
}

bool HelperSession::name_programs(const Plan& plan) {
    if (plan.type == ConnectionType::OpenVPN) return helper_.tell_ovpn();
    if (!is_proxy_engine(plan.type)) return true;
    return (runs_on_drovel(plan.type) ? helper_.tell_dr() : helper_.tell_xray()) && helper_.tell_cfgproxy();
}

bool HelperSession::write_files(const Plan& plan) {
    return prepare_config_folder() && files_.emplace(plan.file).written();
}

bool HelperSession::add_config(const Plan& plan) {
    const std::string name = helper_.add_config(files_->path(), kind_of(plan.type));
    const std::lock_guard lock(mutex_);
    name_ = name;
    return !name.empty();
}

bool HelperSession::find_remotes(const Plan& plan) {
    plan.progress.found_remotes(helper_.get_remotes(config_name()).text);
    return true;
}

bool HelperSession::send_credentials(const Plan& plan) {
    return !plan.credentials || helper_.set_auth(config_name(), plan.credentials->user, plan.credentials->password);
}

bool HelperSession::start_engine(const Plan& plan) {
    plan.progress.connecting();
    engine_started_ = true;  // without an answer it may have been
    const bool started = run_cancellable(&HelperApp::start_config);
    files_.reset();
    if (started) refresh_internet_settings();
    return started;
}

bool HelperSession::find_engine_log(const Plan& plan) {
    if (const std::wstring path = helper_.get_log_file(config_name()); !path.empty()) plan.progress.found_log(path);
    return true;
}

bool HelperSession::wait_for_tunnel(const Plan& /*plan*/) {
    return run_cancellable(&HelperApp::wait_conn_est);
}

bool HelperSession::set_dns(const Plan& plan) {
    return plan.type == ConnectionType::OpenVPN || helper_.set_dns(config_name());
}

bool HelperSession::start_kill_switch(const Plan& plan) {
    kill_switch_started_ = plan.kill_switch;
    return !plan.kill_switch || helper_.start_haltmere();
}

bool HelperSession::find_listeners(const Plan& plan) {
    auto listeners = helper_.fetch_listening_address(config_name());
    if (!listeners) return !is_proxy_engine(plan.type);
    std::erase_if(*listeners, [](const ListeningAddress& each) { return each.host.empty() || each.port == 0; });
    const std::lock_guard lock(mutex_);
    listeners_ = std::move(*listeners);
    return true;
}

// A cancellation is repeated, since one that overtakes the command has no effect.
bool HelperSession::run_cancellable(bool (HelperApp::*command)(const std::string&)) {
    const auto queue = make_dispatch_queue("com.zembric.connectioncontroller.cancel");
    std::atomic<bool> running = true;
    const auto timer = start_timer(queue, kCancelInterval, kCancelInterval, [&] {
        if (aborted_ && running) helper_.cancel_start(config_name());
    });
    const bool succeeded = (helper_.*command)(config_name());

    // No cancellation may reach a later session of the same name.
    running = false;
    timer->cancel();
    queue->stop();
    return succeeded;
}

void HelperSession::log_helper_reason() {
    if (config_name().empty()) return;
    const std::string reason = wstring_to_utf8(helper_.get_log(config_name()));
    for (const std::string_view line : common::words(reason, "\r\n")) {
        Logger::print(L"%s", utf8_to_wstring(line).c_str());
    }
}

// While Windows ends the session the service may be gone already, and waiting for it would hold Windows up.
void HelperSession::undo(bool (HelperApp::*command)(const std::string&), const wchar_t* failure) {
    if (session_ending || !(helper_.*command)(config_name())) Logger::print(L"%s", failure);
}
