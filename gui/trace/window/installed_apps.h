// The programs that the Start menu has shortcuts to.
#pragma once

#include <string>
#include <vector>

struct InstalledApp {
    std::wstring name;
    std::wstring path;  // the program's folder; for one of Windows' own programs, the program itself

    bool operator==(const InstalledApp&) const = default;
};

using InstalledApps = std::vector<InstalledApp>;

// Sorted by name, each path once, without uninstallers. Slow; any thread may call it.
InstalledApps list_installed_apps();

// The same for the shortcuts in these folders.
InstalledApps list_apps_in(const std::vector<std::wstring>& folders);

// Null when none has this path, in whatever letter case.
const InstalledApp* find_app(const InstalledApps& apps, const std::wstring& path);
