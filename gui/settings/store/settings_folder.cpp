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

// Calls `visit` with the path of each file, not folder, of the settings folder whose name matches the pattern.
template <typename Visit>
void for_each_settings_file(const wchar_t* pattern, Visit visit) {
    const std::wstring folder = get_app_data_folder();
    if (folder.empty()) return;

    WIN32_FIND_DATAW entry{};
    const common::FindHandle search(FindFirstFileW(path_in(folder, pattern).c_str(), &entry));
    if (!search) {
        if (const DWORD error = GetLastError(); !is_not_found(error)) {
            Logger::print(L"Failed to list the settings files: error code %d", error);
        }
        return;
    }
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) visit(path_in(folder, entry.cFileName));
    } while (FindNextFileW(search.get(), &entry));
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

void remove_left_over_temporary_files() {
    int removed = 0;
    // The pattern also matches short names; the name itself decides.
    for_each_settings_file(L"lum*.tmp", [&](const std::wstring& path) {
        if (is_temporary_file_name(split_path(path).file_name) && delete_or_log(path)) ++removed;
    });
    if (removed > 0) {
        Logger::print(L"Removed %d temporary files that an earlier run left in the settings folder", removed);
    }
}

void delete_settings_files() {
    bool any_found = false;
    bool all_deleted = true;
    for_each_settings_file(L"*.json", [&](const std::wstring& path) {
        any_found = true;
        all_deleted &= delete_or_log(path);
    });
    if (any_found && all_deleted) Logger::print(L"Settings erased");
}
