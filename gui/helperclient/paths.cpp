#include "gui/helperclient/paths.h"

#include <algorithm>

#include "common/file.h"
#include "common/handle.h"
#include "common/program_path.h"

#include <shlobj.h>

namespace {

constexpr size_t kDriveRootLength = 3;

const KNOWNFOLDERID* const kProtectedFolders[] = {
    &FOLDERID_Windows,
    &FOLDERID_System,
    &FOLDERID_SystemX86,
    &FOLDERID_ProgramFiles,
    &FOLDERID_ProgramFilesX86,
    &FOLDERID_ProgramFilesCommon,
    &FOLDERID_ProgramFilesCommonX86,
    &FOLDERID_ProgramData,
    &FOLDERID_Profile,
    &FOLDERID_Desktop,
    &FOLDERID_Documents,
    &FOLDERID_Downloads,
    &FOLDERID_Music,
    &FOLDERID_Pictures,
    &FOLDERID_Videos,
    &FOLDERID_RoamingAppData,
    &FOLDERID_LocalAppData,
    &FOLDERID_UserProgramFiles,
    &FOLDERID_PublicDesktop,
    &FOLDERID_PublicDocuments,
    &FOLDERID_PublicDownloads,
};

// One spelling for each folder, whatever short names, junctions or substituted drives lead to it.
std::wstring final_path(const std::wstring& folder) {
    const common::Handle handle(CreateFileW(folder.c_str(), 0, common::kShareEverything, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return {};
    std::wstring path(GetFinalPathNameByHandleW(handle.get(), nullptr, 0, FILE_NAME_NORMALIZED), L'\0');
    path.resize(GetFinalPathNameByHandleW(handle.get(), path.data(), path.size(), FILE_NAME_NORMALIZED));
    return path;
}

bool is_within(const std::wstring& path, std::wstring folder) {
    if (path.empty() || folder.empty()) return false;
    if (!folder.ends_with(L'\\')) folder += L'\\';
    return is_same_path((path + L'\\').substr(0, folder.size()), folder);
}

}  // namespace

std::wstring known_folder_path(const GUID& id) {
    common::Owner<wchar_t*, CoTaskMemFree> path;
    return SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.put())) ? path.get() : L"";
}

std::wstring strip_trailing_separators(std::wstring path) {
    while (path.size() > kDriveRootLength && (path.ends_with(L'\\') || path.ends_with(L'/'))) path.pop_back();
    return path;
}

bool is_same_path(std::wstring_view left, std::wstring_view right) {
    return CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

bool is_existing_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring program_base_name() {
    const std::wstring path = common::program_path();
    const size_t backslash = path.rfind(L'\\');
    const size_t dot = path.rfind(L'.');
    if (backslash == std::wstring::npos || dot == std::wstring::npos || dot < backslash) return {};
    return path.substr(backslash + 1, dot - backslash - 1);
}

std::wstring start_menu_folder() {
    const std::wstring programs = known_folder_path(FOLDERID_CommonPrograms);
    const std::wstring name = program_base_name();
    return programs.empty() || name.empty() ? L"" : programs + L'\\' + name;
}

std::wstring public_desktop_folder() {
    return known_folder_path(FOLDERID_PublicDesktop);
}

std::wstring system_program_path(std::wstring_view relative_path) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder).append(L"\\").append(relative_path);
}

bool holds_known_folder(const std::wstring& folder) {
    const std::wstring final_folder = final_path(folder);
    return std::ranges::any_of(kProtectedFolders, [&](const KNOWNFOLDERID* id) {
        const std::wstring known = known_folder_path(*id);
        return is_within(known, folder) || is_within(final_path(known), final_folder);
    });
}
