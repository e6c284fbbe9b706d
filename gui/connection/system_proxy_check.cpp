#include "gui/connection/system_proxy_check.h"

#include "common/win32.h"
#include "gui/connection/config_folder.h"
#include "gui/helperclient/proxy_server_list.h"
#include "gui/helperclient/system_proxy.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "ipc/connection_file.h"

#include <wininet.h>

// Windows itself switches automatic detection on and off and respells the servers; a longer bypass list does no harm.
bool route_alike(const ProxySettings& present, const ProxySettings& applied) {
    constexpr uint32_t kRoutingFlags = PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL;
    if (((present.flags ^ applied.flags) & kRoutingFlags) != 0) return false;
    if ((applied.flags & PROXY_TYPE_AUTO_PROXY_URL) != 0) return present.autoconfig_url == applied.autoconfig_url;
    return proxy_entries_within(parse_proxy_server_list(present.server), parse_proxy_server_list(applied.server));
}

bool system_proxy_was_changed_by_others() {
    const std::wstring record = config_folder_path(ipc::kNewProxiesFile);
    ProxySettings applied;
    ProxySettings present;
    if (!path_exists(record) || !load_proxy_settings_file(record, applied) || !read_system_proxy(present)) return false;
    return !route_alike(present, applied);
}

void remove_leftover_system_proxy() {
    if (!system_proxy_is_own()) return;
    Logger::print(L"The system proxy is still that of a connection that has ended; removing it");
    const std::wstring saved = config_folder_path(ipc::kOldProxiesFile);
    if (!path_exists(saved) || !restore_system_proxy(saved, /*allow_own=*/false)) clear_system_proxy();
    delete_file(saved);
}

void refresh_internet_settings() {
    InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
}
