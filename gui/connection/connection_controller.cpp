#include "gui/connection/connection_controller.h"

#include <algorithm>

#include "common/utf.h"
#include "gui/api/account/api_server.h"
#include "gui/connection/config_folder.h"
#include "gui/connection/connection_host.h"
#include "gui/connection/engine_log/proxy_loop_watch.h"
#include "gui/connection/helper_session.h"
#include "gui/connection/system_proxy_check.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/product.h"
#include "gui/settings/model/server.h"
#include "gui/settings/program_settings.h"
#include "ipc/connection_file.h"

namespace {

constexpr std::chrono::milliseconds kSaveDelay{100};

// Saving waits for the account's lock, whose holder may be waiting for this very connection to stop.
void remember_use(const Connection& connection) {
    const auto server = connection.server();
    if (!server) return;
    server->touch_last_used();
    server->set_last_connection_id(connection.id());
    get_global_queue().dispatch_after(kSaveDelay, [weak = std::weak_ptr(server->owner<APIServer>())] {
        const auto account = weak.lock();
        if (account && !application_quitting) account->save_configuration();
    });
}

std::optional<HelperSession::Credentials> credentials_of(const Connection& connection) {
    if (!connection.needs_auth_user_pass()) return std::nullopt;
    return HelperSession::Credentials{connection.auth_username(), connection.auth_password()};
}

}  // namespace

ConnectionController::ConnectionController(const std::shared_ptr<Connection>& connection, Delegate& delegate)
    : connection_(connection),
      delegate_(delegate),
      type_(connection->type()),
      options_(read_connection_options(type_)),
      queue_(make_dispatch_queue("com.zembric.connectioncontroller")),
      session_(std::make_unique<HelperSession>(*HelperApp::instance())) {}

ConnectionController::~ConnectionController() = default;

void ConnectionController::start() {
    dispatch_async(*queue_, [self = shared_from_this()] { self->run_start(); });
}

void ConnectionController::stop(bool keep_kill_switch) {
    session_->abort();
    dispatch_async(*queue_, [self = shared_from_this(), keep_kill_switch] { self->finish(keep_kill_switch); });
}

bool ConnectionController::is_stopping() const {
    return session_->is_aborted();
}

void ConnectionController::run_start() {
    // The account's requests are bound to fail while routes and proxies change.
    settings_set_display_api_server_errors(false);
    const auto connection = connection_.lock();
    const bool started = connection && start_session(*connection);
    settings_set_display_api_server_errors(true);

    if (is_stopping()) return;  // `stop` has queued the teardown
    if (!started) return finish(/*keep_kill_switch=*/false);

    Logger::print(L"Connected to %s", connection->qualified_id().c_str());
    connected_at_ms_ = GetTickCount64();
    begin_watching();
}

bool ConnectionController::start_session(const Connection& connection) {
    const std::string name = common::to_utf8(connection.qualified_id());
    if (!connection.server()) {
        Logger::print(L"Failed to connect %s: its server is gone", connection.display_name().c_str());
        return false;
    }
    auto file = compose_connection_file({name, type_, connection.resolved_properties(), connection.resolved_secrets()},
                                        options_);
    if (!file) return false;

    Logger::print(L"Starting %S (%S%s)", name.c_str(), std::string(connection_type_name(type_)).c_str(),
                  uses_tun_mode() ? L", TUN mode" : L"");
    logs_for_trace_ = options_.trace_connections;
    if (drovel_logs_connections()) Logger::print(L"drovel logs each connection for the connectivity trace");
    if (xray_debug_for_trace()) Logger::print(L"Xray logs at debug level for the connectivity trace");
    remember_use(connection);

    return session_->start({
        .type = type_,
        .file = std::move(*file),
        .credentials = credentials_of(connection),
        .kill_switch = wants_kill_switch(),
        .progress = {.found_remotes = [this](const std::wstring& remotes) { note_remotes(remotes); },
                     .connecting = [this] { delegate_.run_connecting(); },
                     .found_log = [this](const std::wstring& path) { relay_engine_log(path); }},
    });
}

void ConnectionController::note_remotes(const std::wstring& remotes) {
    if (!remotes.empty()) Logger::print(L"Connecting to %s", remotes.c_str());
    if (type_ != ConnectionType::Xray) return;
    loop_watch_ = std::make_shared<ProxyLoopWatch>();
    loop_watch_->learn_addresses(common::to_utf8(remotes));
}

void ConnectionController::relay_engine_log(const std::wstring& path) {
    {
        const std::lock_guard lock(mutex_);
        engine_log_path_ = path;
    }
    const auto listener = [queue = queue_, weak = weak_from_this()](EngineEvent event) {
        dispatch_async(*queue, [weak, event] {
            if (const auto self = weak.lock()) self->handle_engine_event(event);
        });
    };
    relay_ = std::make_unique<EngineLogRelay>(path, type_, options_, loop_watch_, listener);
}

void ConnectionController::finish(bool keep_kill_switch) {
    if (std::exchange(phase_, Phase::finished) == Phase::finished) return;
    end_watching();
    session_->tear_down(keep_kill_switch);
    relay_.reset();
    remove_leftover_system_proxy();
    settings_set_display_api_server_errors(true);

    // Asking may start the helper, which is worth it only when this run's own kill switch was left in place.
    HelperApp& helper = *HelperApp::instance();
    const bool must_ask = keep_kill_switch && wants_kill_switch() && !session_ending;
    delegate_.run_finished(must_ask ? helper.is_haltmere_active() : helper.is_haltmere_active_nowait());
}

uint64_t ConnectionController::connected_duration_ms() const {
    const auto connection = connection_.lock();
    const uint64_t since = connected_at_ms_;
    const bool connected = connection && connection->state() == ConnectionState::Connected && since != 0;
    return connected ? GetTickCount64() - since : 0;
}

std::string ConnectionController::config_name() const {
    return session_->config_name();
}

std::wstring ConnectionController::engine_log_path() const {
    const std::lock_guard lock(mutex_);
    return engine_log_path_;
}

std::wstring ConnectionController::tun2proxy_log_path() const {
    return uses_tun_mode() ? config_folder_path(ipc::kTun2proxyLogFile) : L"";
}

std::vector<ListeningAddress> ConnectionController::listening_addresses() const {
    return session_->listening_addresses();
}

bool ConnectionController::socks_listener(std::string& host, uint16_t& port) const {
    const std::vector<ListeningAddress> listeners = listening_addresses();
    const auto found = std::ranges::find(listeners, ListeningProtocol::Socks, &ListeningAddress::protocol);
    if (found == listeners.end()) return false;
    host = found->host;
    port = static_cast<uint16_t>(found->port);
    return true;
}

std::wstring ConnectionController::fetch_remotes() const {
    const std::string name = config_name();
    return name.empty() ? L"" : HelperApp::instance()->get_remotes(name).text;
}
