#include "helper/engines/network/system_proxy.h"

#include "helper/engines/error.h"
#include "helper/engines/network/winhttp_proxy.h"
#include "helper/engines/run_program.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeForChange = 15s;

std::string old_proxies() {
    return tmp_path(ipc::kOldProxiesFile);
}

std::string new_proxies() {
    return tmp_path(ipc::kNewProxiesFile);
}

void remove_proxy_files() {
    lumrel_unlink(old_proxies());
    lumrel_unlink(new_proxies());
}

// A restarted service has not been told where the GUI is.
std::string gui_program() {
    return programs().cfgproxy.empty() ? service_folder() + "/Velquin.exe" : programs().cfgproxy;
}

bool run_configproxy(const session_user& user, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {gui_program(), "-configproxy"});
    return run_and_log(arguments, kTimeForChange, {.user = &user});
}

bool restore_user_proxy(const session_user& user) {
    const bool restored = run_configproxy(user, {"proxydown", old_proxies()});
    remove_proxy_files();
    return restored;
}

}  // namespace

void set_system_proxy(lumrel_config& config, const proxy_choice& choice) {
    // Otherwise our own setting would be saved as the user's.
    if (lumrel_access(old_proxies())) revert_system_proxy(&config);
    remove_proxy_files();

    std::vector<std::string> arguments = choice.arguments;
    arguments.insert(arguments.end(), {old_proxies(), new_proxies()});
    if (!run_configproxy(config.user, std::move(arguments))) give_up("Failed to set the system proxy");
    if (!choice.machine_proxy.empty()) set_winhttp_proxy(choice.machine_proxy);
}

bool revert_system_proxy(lumrel_config* config) {
    reset_winhttp_proxy();  // known by its mark, so also when the GUI has taken the file away
    if (!lumrel_access(old_proxies())) {
        lumrel_log(config ? kOrdinary : kVerbose, "OldProxies file does not exist. Cannot revert proxy");
        return false;
    }
    return config && config->user.token && restore_user_proxy(config->user);
}

void revert_orphaned_system_proxy(const session_user& user) {
    if (user.token && lumrel_access(old_proxies())) restore_user_proxy(user);
}

}  // namespace lumrel
