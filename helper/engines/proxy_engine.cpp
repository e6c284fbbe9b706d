#include "helper/engines/proxy_engine.h"

#include "helper/engines/network/routes.h"
#include "helper/engines/network/sharing_firewall.h"
#include "helper/engines/network/system_proxy.h"
#include "helper/service/library/browser_limit.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeToStop = 5s;

}  // namespace

void proxy_engine::start() {
    const resolved_hosts servers = resolve_servers(config_, server_hosts());
    if (config_.flags.has(config_flag::tun_mode)) tun_.emplace(config_);
    launch_plan plan = prepare(servers, tun_ ? &tun_->way_out() : nullptr);
    require_free_ports(plan.ports);
    if (listening_hosts(config_).size() > 1) {
        firewall_opened_ = true;
        open_firewall_for_sharing({plan.command.front(), {ports_.socks, ports_.http}});
    }

    if (tun_) {
        const std::string log_path = files_.add_log(ipc::kTun2proxyLogFile);
        plan.command = tun_->prepare(plan.command, ports_.socks, all_addresses(servers), log_path);
    } else {
        add_host_routes(all_addresses(servers));
    }
    process_.launch(plan.command);
    process_.wait_until_listening(plan.ports);

    if (const auto choice = choose_system_proxy(config_, ports_, plan.pac_url)) {
        changed_system_proxy_ = true;
        set_system_proxy(config_, *choice);
        set_browser_proxy_connection_limit();
    }
}

void proxy_engine::wait_connected() {
    process_.require_alive();
    if (tun_) tun_->wait_until_up(process_);
}

void proxy_engine::terminate() {
    if (std::exchange(changed_system_proxy_, false)) {
        revert_system_proxy(&config_);
        reset_browser_proxy_connection_limit();
    }
    if (tun_) {
        tun_mode::stop(process_);
    } else if (process_.is_running() && ask_to_stop()) {
        process_.wait_for_exit(kTimeToStop);
    }
    process_.kill();
    if (std::exchange(firewall_opened_, false)) close_firewall_for_sharing();
    tun_.reset();
    restore_network_state();
}

std::string proxy_engine::listening_addresses() const {
    return listeners_json(config_, ports_);
}

}  // namespace lumrel
