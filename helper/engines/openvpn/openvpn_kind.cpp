#include "helper/engines/openvpn/openvpn_kind.h"

#include <array>

#include "common/text.h"
#include "helper/engines/engine.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/engines/file_names.h"
#include "helper/engines/listeners.h"
#include "helper/engines/network/route_watch.h"
#include "helper/engines/network/routes.h"
#include "helper/engines/openvpn/configuration.h"
#include "helper/engines/openvpn/management.h"
#include "helper/engines/openvpn/server_routes.h"
#include "helper/service/library/library.h"
#include "helper/service/library/pid_files.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr size_t kPasswordBytes = 8;
constexpr auto kTimeToConnect = 10s;
constexpr auto kTimeToStop = 15s;
constexpr auto kTimeForLastWords = 1s;

std::string random_password() {
    std::array<uint8_t, kPasswordBytes> bytes{};
    if (!random_bytes(bytes)) give_up("Failed to make a password for OpenVPN's management interface");
    return common::to_hex(bytes);
}

class openvpn_engine : public engine {
public:
    using engine::engine;

    void read_properties(property_lines lines) override {
        options_ = read_openvpn_options(config_, lines);
        // These directives are for the local proxies. Here the lists hold the management port and upstream proxies.
        config_.accepts = {{kLoopback, kOpenVpnManagementPort}};
        config_.proxies.clear();
        config_.flags.clear(config_flag::tun_mode);
    }

    void start() override {
        const std::array ports = {kOpenVpnManagementPort};
        const std::vector<std::string> command = write_files();
        require_free_ports(ports);
        follow_server_routes();
        process_.launch(command, files_.add_log(kOpenVpnLog));
        process_.wait_until_listening(ports);
        config_.management_socket = tcp_connect_timeout(&config_, kLoopback, kOpenVpnManagementPort, kTimeToConnect);
        require(openvpn_log_in(config_) && openvpn_release_hold(config_));
        config_.flags.set(config_flag::openvpn_started);
    }

    void wait_connected() override {
        require(openvpn_wait_connected(config_) && openvpn_request_bytecount(config_));
        if (const auto address = server_address()) {
            record_servers_route();
            add_host_routes({*address});
        }
    }

    void terminate() override {
        const bool has_stopped = openvpn_request_exit(config_) && process_.wait_for_exit(kTimeToStop);
        if (!has_stopped && !process_.close_window(kTimeToStop)) {
            process_.kill();
            kill_processes_by_image_name(kOpenVpnProgram);
        }
        config_.flags.clear(config_flag::openvpn_started);
        if (server_routes_) server_routes_->stop_looking_up();  // nothing is recorded after the restore
        route_watch_.reset();
        record_servers_route();  // what the watch may have missed as it ended
        server_routes_.reset();
        restore_network_state();
    }

    void update_counters() override {
        const std::string endpoint = config_.endpoint;
        // An OpenVPN that cannot be served any more, say with credentials, is ended: the client then starts afresh.
        if (!openvpn_get_transferred(config_)) openvpn_request_exit(config_);
        if (config_.endpoint != endpoint) record_servers_route();  // before a client can hear of the reconnect
    }

    std::string listening_addresses() const override { return "{}"; }

private:
    // Returns the command that starts OpenVPN on them.
    std::vector<std::string> write_files() {
        if (programs().openvpn.empty()) give_up("The path of OpenVPN is not known");
        config_.management_password = random_password();
        std::vector<std::string> command = {
            programs().openvpn,
            "--config",
            files_.add_input(kOpenVpnFile, openvpn_configuration(config_, options_, secrets())),
            "--writepid",
            files_.add_pid_file(config_pid_file_path(config_).value_or("")),
            "--management",
            kLoopback,
            std::to_string(kOpenVpnManagementPort),
            files_.add_input(kOpenVpnPasswordFile, config_.management_password + "\n"),
            "--management-hold",
            "--management-query-passwords",
        };
        if (!config_.proxies.empty()) command.emplace_back("--management-query-proxy");
        return command;
    }

    std::optional<common::IpAddress> server_address() const {
        const auto server = parse_host_port(config_.endpoint);
        return server ? common::IpAddress::parse(server->host) : std::nullopt;
    }

    // OpenVPN adds a host route to each server that it reaches, the one it reconnects to included, when it redirects
    // the gateway, and removes it only when it ends in good order; so too the routes that the configuration asks to
    // pass the tunnel. Recorded as they come, they go however OpenVPN ends, the service too; what was there before
    // the start stays, and so does a host route that somebody else adds meanwhile.
    void follow_server_routes() {
        route_watch_.reset();
        server_routes_ = std::make_shared<openvpn_server_routes>(
            config_, openvpn_hosts_routed_past_tunnel(config_, options_), current_routes());
        route_watch_ = std::make_unique<route_watch>([routes = server_routes_] { routes->follow(); });
    }

    void record_servers_route() const {
        if (server_routes_) server_routes_->record(server_address());  // else OpenVPN has not started
    }

    void require(bool dialogue_succeeded) const {
        if (dialogue_succeeded) return;
        if (!config_is_cancelled(config_)) process_.wait_for_exit(kTimeForLastWords);
        throw engine_error(config_.failure_text);
    }

    std::vector<openvpn_option> options_;
    std::shared_ptr<openvpn_server_routes> server_routes_;  // from the start to the end of OpenVPN
    std::unique_ptr<route_watch> route_watch_;
};

}  // namespace

config_ops openvpn_ops() {
    config_ops ops = engine_config_ops(
        [](lumrel_config& config) { return parse_with_engine(config, std::make_unique<openvpn_engine>(config)); });
    ops.check_proxy_support = [](lumrel_config&, proxy_kind kind) {
        return kind == proxy_kind::http || kind == proxy_kind::socks;
    };
    return ops;
}

bool openvpn_management_pid_matches(uint16_t port, DWORD pid) {
    lumrel_config orphan;
    orphan.management_password = common::trim(read_saved_state(tmp_path(kOpenVpnPasswordFile)).value_or(""));
    orphan.management_socket = tcp_connect_timeout(nullptr, kLoopback, port, kTimeToConnect);
    return (orphan.management_password.empty() || openvpn_log_in(orphan)) && openvpn_query_pid(orphan) == pid;
}

}  // namespace lumrel
