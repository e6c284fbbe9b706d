// All that the library needs of the connection kinds and the network settings. The program's main fills it in.
#pragma once

#include <span>
#include <vector>

#include "helper/service/library/config.h"

namespace lumrel {

using outbound_rows = std::vector<ipc::OutboundRow>;

struct engine_ops {
    config_ops openvpn;
    config_ops dns;
    config_ops sirrow;
    config_ops shadowsocks;
    config_ops xray;

    // The library never runs two calls of these two at once. A cancel may revert beside any other operation.
    bool (*set_dns_servers)(const lumrel_config&, std::span<const std::string> servers) = [](auto&, auto) {
        return false;
    };
    bool (*revert_dns)() = [] { return true; };

    bool (*revert_system_proxy)(lumrel_config* config_or_null) = [](auto) { return true; };
    void (*revert_orphaned_system_proxy)(const session_user&) = [](auto&) {};
    void (*clean_up_after_earlier_run)() = [] {};  // when the tmp dir has been set
    void (*restore_orphaned_network_state)() = [] {};
    bool (*record_killswitch_routes)() = [] { return true; };
    bool (*killswitch_record_closes_network)() = [] { return false; };
    bool (*restore_after_killswitch)() = [] { return true; };
    void (*end_dead_killswitch_unless_closed)() = [] {};
    void (*put_back_what_a_stop_left_to_killswitch)() = [] {};
    void (*remove_leftover_tun_dns)() = [] {};
    void (*drovel_force_shutdown)() = [] {};
    bool (*openvpn_management_pid_matches)(uint16_t port, DWORD pid) = [](auto, auto) { return false; };
    std::optional<outbound_rows> (*xray_get_outbound_stats)(lumrel_config&) = [](auto&) {
        return std::optional<outbound_rows>();
    };
    void (*router_reset)() = [] {};
};

// Before the library's first use.
void lumrel_set_engine_ops(const engine_ops& ops);
const engine_ops& engines();

}  // namespace lumrel
