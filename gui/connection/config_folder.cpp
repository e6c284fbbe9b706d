#include "gui/connection/config_folder.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/utf.h"
#include "common/win32.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "ipc/connection_file.h"

namespace {

constexpr int kCreationAttempts = 20;
constexpr std::chrono::milliseconds kCreationPause{100};

bool holds_saved_settings() {
    constexpr std::string_view kFiles[] = {ipc::kOldDnsFile, ipc::kOldProxiesFile, ipc::kNetworkRestoreFile,
                                           ipc::kKillswitchRestoreFile, ipc::kFirewallRestoreFile};
    return std::ranges::any_of(kFiles, [](std::string_view name) { return path_exists(config_folder_path(name)); });
}

}  // namespace

std::wstring config_folder_path(std::string_view file_name) {
    return path_in(get_config_folder(), common::to_wide(file_name));
}

void delete_config_folder() {
    delete_folder_tree(get_config_folder());
}

bool prepare_config_folder() {
    if (!holds_saved_settings()) delete_config_folder();

    // A deleted folder keeps its name until the last reader of its logs has let go.
    const std::wstring folder = get_config_folder();
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        if (create_directory_tree(folder)) return true;
        error = GetLastError();
        std::this_thread::sleep_for(kCreationPause);
    }
    Logger::print(L"Cannot create the folder %s: error %lu", folder.c_str(), error);
    return false;
}
