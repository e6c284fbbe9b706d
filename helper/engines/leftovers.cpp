#include "helper/engines/leftovers.h"

#include "helper/engines/engine_files.h"
#include "helper/engines/file_names.h"
#include "helper/engines/network/adapter_dns.h"
#include "helper/engines/network/killswitch_routes.h"
#include "helper/engines/network/routes.h"
#include "helper/engines/network/sharing_firewall.h"
#include "helper/engines/network/split_dns.h"
#include "helper/engines/network/tunnel_devices.h"
#include "helper/engines/network/winhttp_proxy.h"
#include "helper/engines/tun/tun_command.h"
#include "helper/service/library/browser_limit.h"
#include "helper/service/library/database.h"
#include "helper/service/library/killswitch.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

// Together within the 20 s that a client gives SET_TMP_DIR.
constexpr auto kTimeToCleanUp = 12s;
constexpr auto kTimeToDie = 2s;

std::optional<DWORD> running_program(std::string_view file_name) {
    return find_process_by_image_path(service_folder() + "/" + std::string(file_name));
}

void wait_for_end(DWORD pid, std::chrono::milliseconds limit) {
    const common::Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (process) WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count()));
}

// The launchers come first: asked through their windows, they stop their children in good order.
void stop_orphaned_engines() {
    for (const std::string_view program :
         {kTwinrunProgram, kTunshimProgram, kTun2proxyProgram, kOpenVpnProgram, kXrayProgram, kDrovelProgram}) {
        const auto pid = running_program(program);
        if (!pid) continue;
        lumrel_log(kOrdinary, "Stopping %s, which an earlier run left behind", std::string(program).c_str());
        const bool is_launcher = program == kTwinrunProgram || program == kTunshimProgram;
        if (is_launcher && process_close_windows(*pid)) wait_for_end(*pid, kTimeToCleanUp);
        if (kill_processes_by_image_name(program)) wait_for_end(*pid, kTimeToDie);
    }
}

bool tun_mode_is_over() {
    return process_is_elevated() && running_tun_config_count() == 0 && !running_program(kTun2proxyProgram);
}

bool restore_orphaned_routes() {
    if (!lumrel_access(network_record_path())) return true;
    lumrel_log(kOrdinary, "Found orphaned network state at %s", network_record_path().c_str());
    return restore_network_state();
}

// A claim keeps what a dead kill switch took away while the user may still want the network closed: only the
// kill switch's stop gives it back. A record of an earlier start of Windows holds nothing that is away now.
void drop_stale_killswitch_record() {
    if (!lumrel_killswitch_runs()) drop_killswitch_record_of_earlier_boot();
}

}  // namespace

bool restore_after_killswitch() {
    const bool restored = restore_killswitch_routes();
    // A teardown while it ran has left the defaults that the engine took to a later restore, since it had taken them
    // away too. They are no running connection's, nor is what a connection that ended with the service left.
    if (connection_record_is_left_to_killswitch()) return restore_network_state() && restored;
    if (running_config_count() == 0 && tun_mode_is_over()) return restore_orphaned_routes() && restored;
    return restored;
}

void end_dead_killswitch_unless_closed() {
    switch (dead_killswitch_hold()) {
        case killswitch_hold::closed: return;
        case killswitch_hold::nothing:
            lumrel_log(kOrdinary,
                       "The killswitch is not running, and it holds no default route away; ending its record");
            end_killswitch_record();
            return;
        case killswitch_hold::reopened:
            // What could not go back at an earlier look is tried again in silence.
            if (!left_defaults_are_told_failures()) {
                lumrel_log(kOrdinary,
                           "The killswitch is not running, and its record no longer holds the network closed; putting "
                           "back what may go back and ending its record");
            }
            restore_after_killswitch();
            return;
    }
}

void put_back_what_a_stop_left_to_killswitch() {
    if (!lumrel_access(network_record_path()) || !connection_record_is_left_to_killswitch() || lumrel_killswitch_runs())
        return;
    if (!left_defaults_are_told_failures()) {
        lumrel_log(kOrdinary,
                   "The killswitch is not running and has been stopped, but default routes are still away for it; "
                   "putting back what may go back");
    }
    restore_network_state();
}

void clear_the_way() {
    stop_orphaned_engines();
    remove_leftover_engine_files();
    if (!process_is_elevated()) return;
    restore_orphaned_routes();
    close_orphaned_firewall_opening();
    remove_leftover_tunnel_devices();
}

void clean_up_after_earlier_run() {
    clear_the_way();
    if (process_is_elevated()) drop_stale_killswitch_record();
    remove_leftover_tun_dns();
    reset_winhttp_proxy();
    reset_browser_proxy_connection_limit();
}

void restore_orphaned_network_state() {
    static bool has_looked = false;
    if (has_looked || running_config_count() > 0 || !tun_mode_is_over()) return;
    has_looked = true;
    restore_orphaned_routes();
}

void remove_leftover_tun_dns() {
    if (!tun_mode_is_over()) return;
    adapter_dns adapters;
    if (const int count = remove_dns_server(adapters, kTunDnsServer); count > 0) {
        lumrel_log(kOrdinary,
                   "Removed the TUN mode DNS server from %d adapter DNS list(s) that a TUN connection left behind",
                   count);
    }
    if (remove_split_dns(split_dns_owner::tun_mode)) {
        lumrel_log(kOrdinary, "Removed the split DNS resolver that a TUN connection left behind");
    }
}

}  // namespace lumrel
