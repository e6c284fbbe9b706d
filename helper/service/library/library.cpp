#include "helper/service/library/library.h"

#include <atomic>
#include <mutex>

#include "helper/service/library/database.h"
#include "helper/service/library/dns.h"
#include "helper/service/library/engine_ops.h"
#include "helper/service/library/log.h"
#include "helper/service/library/log_file.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/pid_files.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/sockets.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

std::atomic<bool> initialised = false;
program_paths known_programs;
uint32_t connection_limit = 0;

std::mutex tmp_dir_lock;  // a cancel reads the folder beside the command that holds the library
std::string current_tmp_dir;

void store_tmp_dir(std::string folder) {
    const std::lock_guard lock(tmp_dir_lock);
    current_tmp_dir = std::move(folder);
}

bool accept_program(const std::string& path, std::string& slot, const char* what, const char* missing) {
    lumrel_init();
    const std::optional<std::string> resolved = path_resolve(path);
    if (!resolved) {
        lumrel_log(kOrdinary, "File '%s' does not exist%s", path.c_str(), missing);
        return false;
    }
    slot = *resolved;
    lumrel_log(kVerbose, "Successfully verified %s", what);
    return true;
}

// The proxy engines also run in TUN mode, whose left-overs can be undone once their folder is known.
bool accept_proxy_engine(const std::string& path, std::string& slot, const char* what, const char* missing) {
    if (!accept_program(path, slot, what, missing)) return false;
    engines().restore_orphaned_network_state();
    return true;
}

template <typename Step>
uint64_t milliseconds_of(Step step) {
    const stopwatch watch;
    step();
    return watch.elapsed_ms();
}

}  // namespace

void lumrel_init() {
    if (initialised.exchange(true)) return;
    start_winsock();
    if (const auto folder = get_temp_path()) {
        store_tmp_dir(*folder);  // even a refused folder is better than paths from the drive's root
        lumrel_set_tmp_dir(*folder, lumrel_open);
    }
    engines().revert_system_proxy(nullptr);
}

void lumrel_cleanup() {
    lumrel_init();
    lumrel_log(kVerbose, "liblumrel cleaning up all resources");
    const stopwatch total;
    const uint64_t configs = milliseconds_of(stop_all_configs);
    const uint64_t router = milliseconds_of(engines().router_reset);
    const uint64_t instances = milliseconds_of(terminate_engine_programs);
    const uint64_t proxy = milliseconds_of([] { engines().revert_system_proxy(nullptr); });
    const uint64_t dns = milliseconds_of(revert_saved_dns);
    lumrel_log(kOrdinary,
               "liblumrel cleanup took %llu ms: configs %llu, router %llu, instances %llu, proxy %llu, dns %llu",
               total.elapsed_ms(), configs, router, instances, proxy, dns);
    lumrel_close_log_file();
}

bool lumrel_set_tmp_dir(const std::string& path, const user_rights& caller) {
    lumrel_init();
    const std::string folder = path_full(path).value_or("");
    if (const char* fault = client_folder_fault(folder, caller)) {
        lumrel_log(kOrdinary, "Path '%s' %s. Using default tmp dir.", path.c_str(), fault);
        return false;
    }
    stop_all_configs();
    store_tmp_dir(folder);
    clean_stale_pid_files();
    engines().clean_up_after_earlier_run();
    return true;
}

std::string tmp_dir() {
    const std::lock_guard lock(tmp_dir_lock);
    return current_tmp_dir;
}

std::string tmp_path(std::string_view file_name) {
    return tmp_dir().append("/").append(file_name);
}

void lumrel_set_max_connections(uint32_t count) {
    lumrel_init();
    connection_limit = count;
}

uint32_t max_connections() {
    return connection_limit;
}

const program_paths& programs() {
    return known_programs;
}

bool lumrel_verify_openvpn(const std::string& path) {
    return accept_program(path, known_programs.openvpn, "openvpn binary", ". Openvpn not found.");
}

bool lumrel_verify_drovel(const std::string& path) {
    return accept_proxy_engine(path, known_programs.drovel, "transparent proxy binary",
                               "; transparent proxy binary not found");
}

bool lumrel_verify_xray(const std::string& path) {
    return accept_proxy_engine(path, known_programs.xray, "xray binary", "; Xray binary not found");
}

bool lumrel_verify_haltmere(const std::string& path) {
    return accept_program(path, known_programs.haltmere, "vpn killswitch binary", "; vpn killswitch binary not found");
}

bool lumrel_verify_cfgproxy(const std::string& path) {
    return accept_program(path, known_programs.cfgproxy, "cfgproxy", ". cfgproxy not found");
}

}  // namespace lumrel
