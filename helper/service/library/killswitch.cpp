#include "helper/service/library/killswitch.h"

#include "helper/service/library/database.h"
#include "helper/service/library/engine_ops.h"
#include "helper/service/library/files.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/network_readings.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/program_names.h"
#include "helper/service/library/system.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLongestOutputLine = 1023;
constexpr int kExitChecks = 20;
constexpr auto kExitCheckInterval = 200ms;

std::optional<DWORD> running_killswitch() {
    return programs().haltmere.empty() ? std::nullopt : find_process_by_image_path(programs().haltmere);
}

std::optional<std::string> killswitch_uplink_adapter() {
    for (const config_ptr& config : all_configs()) {
        if (!config_is_running(*config) || !config->flags.has(config_flag::tun_mode)) continue;
        if (auto name = adapter_name_for_address(config->sendthrough_ipv4)) return name;
        if (auto name = adapter_name_for_address(config->sendthrough_ipv6)) return name;
    }
    return std::nullopt;
}

struct killswitch_start {
    std::vector<std::string> arguments = {programs().haltmere, "--record", killswitch_record_path()};
    std::string description = "immediate";
};

killswitch_start plan_start() {
    killswitch_start plan;
    if (running_tun_config_count() == 0) return plan;

    plan.arguments.insert(plan.arguments.end(), {"--tunnel", "wintun"});
    plan.description = "watching the tunnel";
    if (const std::optional<std::string> uplink = killswitch_uplink_adapter()) {
        plan.arguments.insert(plan.arguments.end(), {"--uplink", *uplink});
        plan.description += " and the uplink " + *uplink;
    } else {
        lumrel_log(kOrdinary, "No uplink adapter for the killswitch; watching the tunnel only");
    }
    return plan;
}

// Its last line, after it has put back what it took away.
constexpr std::string_view kStoppedLine = " stopped";

void killswitch_log_reader(lumrel_process& process) {
    std::string last_line;
    while (const auto line = process_read_line_blocking(process, kLongestOutputLine)) {
        if (!line->empty()) lumrel_log(kOrdinary, "killswitch: %s", line->c_str());
        last_line = *line;
    }
    lumrel_log(kOrdinary, "killswitch (pid %lu) closed its output", process.id);
    // Putting the routes back now would open the network to a user who may still want it closed.
    if (!last_line.ends_with(kStoppedLine) && engines().killswitch_record_closes_network()) {
        lumrel_log(kOrdinary,
                   "The killswitch (pid %lu) ended without putting back the routes it took away; they are put back "
                   "when the killswitch is stopped, or once a default route is back",
                   process.id);
    }
}

void start_killswitch_log_reader(lumrel_process process) {
    const auto shared = std::make_shared<lumrel_process>(std::move(process));
    // Also when Windows ends the thread before it reads: the record has gone with the body by then.
    const auto failed = [] { lumrel_log(kOrdinary, "Could not start the killswitch log reader"); };
    if (!start_thread([shared] { killswitch_log_reader(*shared); }, failed)) failed();
}

bool stop_killswitch(DWORD pid) {
    lumrel_log(kOrdinary, "Stopping the killswitch (pid %lu)", pid);

    bool asked = false;
    for (int check = 0; check < kExitChecks && pid_is_running(pid); ++check) {
        // One that has only just started has no window yet.
        asked = asked || process_close_windows(pid);
        if (pid_is_running(pid)) lumrel_msleep(kExitCheckInterval);
    }
    if (!pid_is_running(pid)) return true;
    lumrel_log(kOrdinary, "The killswitch (pid %lu) did not exit within 4 s", pid);
    return false;
}

}  // namespace

std::string killswitch_record_path() {
    return tmp_path(ipc::kKillswitchRestoreFile);
}

bool lumrel_start_killswitch() {
    lumrel_init();
    if (running_killswitch()) return true;

    // What an earlier one left is ended first unless it still holds the network closed, so that none of its routers
    // comes back on a network that has others.
    lumrel_look_at_killswitch_record();
    // Then: one that is ended before it can put back what it takes away forgets it. One that cannot record still
    // closes the network, since a user who asked for it is safer offline after a crash of it than open.
    const bool had_record = lumrel_access(killswitch_record_path());
    if (!engines().record_killswitch_routes()) {
        lumrel_log(kOrdinary, "Could not record the default routes for the killswitch; a crash of it would keep them");
    }
    const killswitch_start plan = plan_start();
    std::optional<lumrel_process> process = process_exec(plan.arguments);
    if (!process) {
        // What an earlier one left stays for its stop.
        if (!had_record) lumrel_unlink(killswitch_record_path());
        return false;
    }
    lumrel_log(kOrdinary, "Started the killswitch (pid %lu, %s)", process->id, plan.description.c_str());
    start_killswitch_log_reader(std::move(*process));
    return true;
}

bool lumrel_stop_killswitch() {
    if (const std::optional<DWORD> pid = running_killswitch(); pid && !stop_killswitch(*pid)) return false;
    // It may have been ended before it could put them back itself.
    return engines().restore_after_killswitch();
}

bool lumrel_killswitch_active() {
    return lumrel_killswitch_runs() || engines().killswitch_record_closes_network();
}

void lumrel_look_at_killswitch_record() {
    if (tmp_dir().empty()) return;
    if (!lumrel_access(killswitch_record_path())) {
        engines().put_back_what_a_stop_left_to_killswitch();
    } else if (!lumrel_killswitch_runs()) {
        engines().end_dead_killswitch_unless_closed();
    }
}

bool lumrel_killswitch_runs() {
    const std::string installed = service_folder() + "/" + std::string(kHaltmereProgram);
    return running_killswitch() || find_process_by_image_path(installed);
}

}  // namespace lumrel
