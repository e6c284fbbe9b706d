#include "helper/engines/engines.h"

#include "helper/engines/dns_kind.h"
#include "helper/engines/drovel/control.h"
#include "helper/engines/drovel/drovel_kinds.h"
#include "helper/engines/leftovers.h"
#include "helper/engines/network/killswitch_routes.h"
#include "helper/engines/network/system_dns.h"
#include "helper/engines/network/system_proxy.h"
#include "helper/engines/openvpn/openvpn_kind.h"
#include "helper/engines/xray/xray_kind.h"

namespace lumrel {

engine_ops all_engine_ops() {
    engine_ops ops;
    ops.openvpn = openvpn_ops();
    ops.dns = dns_ops();
    ops.sirrow = sirrow_ops();
    ops.shadowsocks = shadowsocks_ops();
    ops.xray = xray_ops();
    ops.set_dns_servers = set_dns_servers;
    ops.revert_dns = revert_dns;
    ops.revert_system_proxy = revert_system_proxy;
    ops.revert_orphaned_system_proxy = revert_orphaned_system_proxy;
    ops.clean_up_after_earlier_run = clean_up_after_earlier_run;
    ops.restore_orphaned_network_state = restore_orphaned_network_state;
    ops.record_killswitch_routes = record_killswitch_routes;
    ops.killswitch_record_closes_network = killswitch_record_closes_network;
    ops.restore_after_killswitch = restore_after_killswitch;
    ops.end_dead_killswitch_unless_closed = end_dead_killswitch_unless_closed;
    ops.put_back_what_a_stop_left_to_killswitch = put_back_what_a_stop_left_to_killswitch;
    ops.remove_leftover_tun_dns = remove_leftover_tun_dns;
    ops.drovel_force_shutdown = drovel_force_shutdown;
    ops.openvpn_management_pid_matches = openvpn_management_pid_matches;
    ops.xray_get_outbound_stats = xray_get_outbound_stats;
    return ops;
}

}  // namespace lumrel
