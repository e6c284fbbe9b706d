#include "gui/runtime/folders.h"

#include "common/handle.h"

#include <shellapi.h>
#include <shlobj.h>

#include "common/program_path.h"
#include "gui/runtime/product.h"

namespace {

constexpr int kTempFileAttempts = 100;

std::wstring brand_folder_in(const std::wstring& folder) {
    return path_in(path_in(folder, L"lumrel"), kBrandName);
}

bool is_folder(const std::wstring& path) {
    bool is_directory = false;
    return path_exists_ex(path, &is_directory) && is_directory;
}

}  // namespace

std::wstring get_app_data_folder() {
    common::Owner<wchar_t*, CoTaskMemFree> roaming;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, roaming.put()))) return {};
    return brand_folder_in(roaming.get());
}

std::wstring get_logs_folder() {
    std::wstring path = path_in(get_app_data_folder(), L"logs");
    if (is_folder(path)) return path;
    delete_file(path);
    return create_directory_tree(path) ? path : std::wstring();
}

std::wstring get_config_folder() {
    return path_in(brand_folder_in(get_user_temp_folder()), L"config");
}

std::wstring get_trace_folder() {
    return path_in(brand_folder_in(get_user_temp_folder()), L"trace");
}

std::wstring get_exe_folder() {
    return path_in(common::program_folder(), L"");
}

std::wstring get_user_temp_folder() {
    std::wstring path(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (length >= path.size()) {
        path.resize(length);
        length = GetTempPathW(length, path.data());
    }
    path.resize(length < path.size() ? length : 0);
    return path;
}

std::wstring path_in(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return {};
    return folder.ends_with(L'\\') ? folder + name : folder + L'\\' + name;
}

PathParts split_path(const std::wstring& path) {
    const size_t name_start = path.find_last_of(L"\\/") + 1;
    return {path.substr(0, name_start), path.substr(name_start)};
}

bool create_directory_tree(const std::wstring& path) {
    DWORD result = path.empty() ? ERROR_BAD_PATHNAME : SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    if ((result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS) && is_folder(path)) result = ERROR_SUCCESS;
    SetLastError(result);
    return result == ERROR_SUCCESS;
}

bool path_exists(const std::wstring& path) {
    return path_exists_ex(path, nullptr);
}

bool path_exists_ex(const std::wstring& path, bool* is_directory) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (is_directory) *is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool delete_file(const std::wstring& path) {
    return DeleteFileW(path.c_str());
}

bool delete_folder_tree(const std::wstring& path) {
    // This also keeps an empty path and wildcards from the shell, which would resolve them to other files.
    if (!path_exists(path)) return false;

    const std::wstring list = path + L'\0';  // the list ends in two NULs
    SHFILEOPSTRUCTW operation{
        .wFunc = FO_DELETE, .pFrom = list.c_str(), .fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI};
    return SHFileOperationW(&operation) == 0;
}

bool move_file(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING);
}

std::wstring create_temp_file(const std::wstring& folder, const std::wstring& extension) {
    if (folder.empty()) return {};
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
        wchar_t created[MAX_PATH];
        if (GetTempFileNameW(folder.c_str(), L"", 0, created) == 0) return {};

        auto [place, name] = split_path(created);
        name = name.substr(0, name.rfind(L'.'));
        if (!extension.empty()) name += L'.' + extension;
        if (MoveFileW(created, (place + name).c_str())) return name;
        delete_file(created);
    }
    return {};
}
