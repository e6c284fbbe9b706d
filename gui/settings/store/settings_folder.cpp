#include "gui/settings/store/settings_folder.h"

#include <algorithm>
#include <array>

#include "common/handle.h"
#include "common/text.h"
#include "common/valid_names.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/store/file_access.h"

namespace {

constexpr std::array kFixedFiles = {kProgramSettingsFile, kProvidersFile, kAccountsFile, kMasterPasswordFile};

bool delete_or_log(const std::wstring& path) {
    if (delete_file(path)) return true;
    Logger::print(L"Failed to delete %s: error code %d", path.c_str(), GetLastError());
    return false;
}

}  // namespace

std::wstring settings_file_path(std::string_view file_name) {
    return path_in(get_app_data_folder(), utf8_to_wstring(file_name));
}

bool is_configuration_file_name(std::string_view file_name) {
    return common::is_valid_file_name(file_name) && std::ranges::none_of(kFixedFiles, [&](std::string_view fixed) {
               return common::equals_ignoring_case(file_name, fixed);
           });
}

void ensure_settings_folder() {
    const std::wstring folder = get_app_data_folder();
    if (bool is_directory = false; path_exists_ex(folder, &is_directory) && is_directory) return;
    delete_file(folder);
    if (!create_directory_tree(folder)) {
        fatal_error_exit(kInitializationErrorTitle,
                         L"LUMREL cannot initialize. Not allowed to create folder: %s: %d\n\nCode V34A4D",
                         folder.c_str(), GetLastError());
    }
}

void delete_settings_files() {
    const std::wstring folder = get_app_data_folder();
    if (folder.empty()) return;

    WIN32_FIND_DATAW entry{};
    const common::FindHandle search(FindFirstFileW(path_in(folder, L"*.json").c_str(), &entry));
    if (!search) {
        if (const DWORD error = GetLastError(); !is_not_found(error)) {
            Logger::print(L"Failed to list the settings files: error code %d", error);
        }
        return;
    }
    bool all_deleted = true;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        all_deleted &= delete_or_log(path_in(folder, entry.cFileName));
    } while (FindNextFileW(search.get(), &entry));
    if (all_deleted) Logger::print(L"Settings erased");
}
