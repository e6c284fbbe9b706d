#include "gui/trace/session/state_sampler.h"

#include <utility>

#include "gui/connection/connection_controller.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/text.h"
#include "gui/settings/model/connection.h"
#include "gui/settings/model/server.h"
#include "gui/trace/session/logic/connection_texts.h"
#include "ipc/payloads.h"

namespace trace {
namespace {

// The programs of this logon session, and the engines of the helper's owner.
constexpr uint32_t kTcpStatsScope = ipc::kTcpStatsOwnSession | ipc::kTcpStatsEngines;

void read_controller(const ConnectionController& controller, connection_snapshot& snapshot) {
    snapshot.tun = controller.uses_tun_mode();
    snapshot.killswitch = controller.wants_kill_switch();
    snapshot.tun2proxy_log = controller.tun2proxy_log_path();
    for (const ListeningAddress& address : controller.listening_addresses()) {
        if (!address.host.empty() && address.port != 0) snapshot.listeners.push_back({address.host, address.port});
    }

    std::string host;
    uint16_t port = 0;
    if (!snapshot.is_openvpn() && controller.socks_listener(host, port)) {
        snapshot.listener = {host, port};
        snapshot.proxy = "socks5h://" + endpoint_text(host, port);
    }
    if (snapshot.is_xray()) {
        snapshot.xray_log = controller.engine_log_path();
        snapshot.xray_debug = controller.xray_debug_for_trace();
    } else if (snapshot.is_drovel()) {
        snapshot.drovel_log = controller.engine_log_path();
        snapshot.drovel_trace = controller.drovel_logs_connections();
    }
}

void enable_tcp_stats(HelperApp& helper, state_sample& sample) {
    ipc::TcpStatsReply counts;
    const HelperQueryResult result = helper.enable_tcp_stats(kTcpStatsScope, counts);
    if (result == HelperQueryResult::older_helper) sample.tcp_stats = tcp_stats_state::unknown;
    if (result != HelperQueryResult::done) return;
    sample.tcp_stats = tcp_stats_state_of(counts.enabled + counts.already_enabled, counts.failed);
    sample.tcp_stats_failures = counts.failed;
}

std::vector<OutboundBytes> outbound_rows(HelperApp& helper, const std::string& config_name) {
    std::vector<OutboundBytes> rows;
    if (config_name.empty() || helper.get_outbound_bytes(config_name, rows) != HelperQueryResult::done) return {};
    return rows;
}

}  // namespace

state_sample state_sampler::sample_state() {
    const ConnectionDispatcher* dispatcher = ConnectionDispatcher::instance();
    const std::shared_ptr<Connection> connection = dispatcher ? dispatcher->current_connection() : nullptr;
    const auto controller = connection ? connection->controller<ConnectionController>() : nullptr;

    state_sample sample;
    if (connection) {
        sample.snapshot = take_connection_snapshot(*connection, controller.get());
        sample.vpn_totals = {connection->bytes_received(), connection->bytes_sent()};
    }
    if (HelperApp* helper = HelperApp::instance()) {
        enable_tcp_stats(*helper, sample);
        if (controller && sample.snapshot.is_xray() && sample.snapshot.is_connected()) {
            sample.outbound_rows = outbound_rows(*helper, controller->config_name());
        }
    }
    return sample;
}

connection_snapshot state_sampler::take_connection_snapshot(const Connection& connection,
                                                            const ConnectionController* controller) {
    const std::shared_ptr<Server> server = connection.server();
    connection_snapshot snapshot{
        .state = state_name(connection.state()),
        .name = one_line(wstring_to_utf8(connection.display_name())),
        .type = type_name(connection.type()),
        .endpoints = one_line(endpoints_text(connection, controller)),
        .reachability_check = !server || server->reachability_check(),
        .outbounds = one_line(transport_text(connection.type(), connection.resolved_properties())),
    };
    if (controller) read_controller(*controller, snapshot);
    return snapshot;
}

std::string state_sampler::endpoints_text(const Connection& connection, const ConnectionController* controller) {
    if (const std::wstring id = connection.qualified_id(); id != connection_id_) {
        connection_id_ = id;
        fetched_endpoints_.clear();
        has_fetched_ = false;
    }
    if (connection.state() != ConnectionState::Connected) {
        has_fetched_ = false;
    } else if (controller && !std::exchange(has_fetched_, true)) {
        fetched_endpoints_ = filter_endpoints(wstring_to_utf8(controller->fetch_remotes()));
    }
    if (!fetched_endpoints_.empty()) return fetched_endpoints_;
    return configured_endpoints(connection.type(), connection.resolved_properties());
}

}  // namespace trace
