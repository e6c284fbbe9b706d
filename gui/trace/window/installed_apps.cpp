#include "gui/trace/window/installed_apps.h"

#include <algorithm>
#include <optional>

#include "common/com_pointer.h"
#include "common/handle.h"
#include "common/scope_exit.h"
#include "gui/helperclient/paths.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/text.h"
#include "gui/trace/window/program_path.h"

#include <shlobj.h>

namespace {

constexpr int kDeepestLevel = 2;
constexpr std::wstring_view kShortcutExtension = L".lnk";

void collect_shortcuts(const std::wstring& folder, int depth, std::vector<std::wstring>& shortcuts) {
    WIN32_FIND_DATAW entry;
    const common::FindHandle search(FindFirstFileW(path_in(folder, L"*").c_str(), &entry));
    if (!search) return;
    do {
        const std::wstring name = entry.cFileName;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (has_extension(name, kShortcutExtension)) shortcuts.push_back(path_in(folder, name));
        } else if (depth < kDeepestLevel && name != L"." && name != L"..") {
            collect_shortcuts(path_in(folder, name), depth + 1, shortcuts);
        }
    } while (FindNextFileW(search.get(), &entry));
}

// Empty when it cannot be read.
std::wstring target_of(const std::wstring& shortcut) {
    common::ComPointer<IShellLinkW> link;
    common::ComPointer<IPersistFile> file;
    wchar_t target[2 * MAX_PATH] = {};
    const bool is_read =
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.put()))) &&
        SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(file.put()))) &&
        SUCCEEDED(file->Load(shortcut.c_str(), STGM_READ)) &&
        SUCCEEDED(link->GetPath(target, std::size(target), nullptr, 0));
    return is_read ? target : L"";
}

bool is_in_windows_folder(const std::wstring& path) {
    const std::wstring windows = path_in(known_folder_path(FOLDERID_Windows), L"");
    return !windows.empty() && is_same_path(path.substr(0, windows.size()), windows);
}

std::optional<InstalledApp> app_of(const std::wstring& shortcut) {
    std::wstring name = split_path(shortcut).file_name;
    name.resize(name.size() - kShortcutExtension.size());
    if (to_lower_wide(name).find(L"uninstall") != std::wstring::npos) return std::nullopt;

    const std::wstring target = target_of(shortcut);
    const auto [folder, program] = split_path(target);
    if (!is_exe_path(target) || !is_existing_file(target) || to_lower_wide(program).starts_with(L"unins"))
        return std::nullopt;
    return InstalledApp{name,
                        folder.empty() || is_in_windows_folder(target) ? target : strip_trailing_separators(folder)};
}

bool comes_before(const InstalledApp& left, const InstalledApp& right) {
    return CompareStringOrdinal(left.name.c_str(), -1, right.name.c_str(), -1, TRUE) == CSTR_LESS_THAN;
}

}  // namespace

InstalledApps list_installed_apps() {
    return list_apps_in({known_folder_path(FOLDERID_CommonPrograms), known_folder_path(FOLDERID_Programs)});
}

InstalledApps list_apps_in(const std::vector<std::wstring>& folders) {
    common::ScopeExit release_com([] { CoUninitialize(); });
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) release_com.dismiss();

    std::vector<std::wstring> shortcuts;
    for (const std::wstring& folder : folders) collect_shortcuts(folder, 0, shortcuts);

    InstalledApps apps;
    for (const std::wstring& shortcut : shortcuts) {
        const std::optional<InstalledApp> app = app_of(shortcut);
        if (app && !find_app(apps, app->path)) apps.push_back(*app);
    }
    std::ranges::sort(apps, comes_before);
    return apps;
}

const InstalledApp* find_app(const InstalledApps& apps, const std::wstring& path) {
    const auto found =
        std::ranges::find_if(apps, [&](const InstalledApp& app) { return is_same_path(app.path, path); });
    return found == apps.end() ? nullptr : &*found;
}
