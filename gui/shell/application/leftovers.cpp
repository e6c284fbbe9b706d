#include "gui/shell/application/leftovers.h"

#include <algorithm>
#include <filesystem>

#include "common/utf.h"
#include "common/win32.h"
#include "gui/connection/config_folder.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/system_proxy.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "ipc/connection_file.h"

namespace {

constexpr std::string_view kHelperRecords[] = {ipc::kOldDnsFile, ipc::kNetworkRestoreFile, ipc::kKillswitchRestoreFile,
                                               ipc::kFirewallRestoreFile};

void restore_proxy(const std::wstring& saved) {
    if (!path_exists(saved)) {
        if (system_proxy_is_own()) clear_system_proxy();
        return;
    }
    if (restore_system_proxy(saved, /*allow_own=*/true)) {
        Logger::print(L"reloaded previous proxy settings");
    } else {
        Logger::print(L"failed to reload previous proxy settings");
        clear_system_proxy();
    }
    delete_file(saved);
}

// Any command makes the client claim the helper's library; letting go again makes the helper reset it.
bool have_helper_restore() {
    const auto exists = [](std::string_view name) { return path_exists(config_folder_path(name)); };
    if (std::ranges::none_of(kHelperRecords, exists)) return true;
    HelperApp& helper = *HelperApp::instance();
    helper.remove_config("");
    return helper.shutdown() && std::ranges::none_of(kHelperRecords, exists);
}

void empty_but_for_helper_records(const std::wstring& folder) {
    std::error_code ignored;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator next(folder, ignored); next != end(next); next.increment(ignored))
        entries.push_back(next->path());
    for (const auto& entry : entries) {
        if (std::ranges::count(kHelperRecords, common::to_utf8(entry.filename().native())) > 0) continue;
        if (!delete_file(entry)) delete_folder_tree(entry);
    }
}

}  // namespace

bool reload_saved_network_settings() {
    restore_proxy(config_folder_path(ipc::kOldProxiesFile));
    return have_helper_restore();
}

void reset_config_folder() {
    const std::wstring folder = get_config_folder();
    if (!reload_saved_network_settings()) return empty_but_for_helper_records(folder);
    delete_folder_tree(folder);
    create_directory_tree(folder);
}

void remove_revert_proxy_run_once() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce)",
                       L"Lumrel revert proxy settings");
}
