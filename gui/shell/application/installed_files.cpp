#include "gui/shell/application/installed_files.h"

#include "common/program_path.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/folders.h"

namespace {

constexpr const wchar_t* kSiblings[] = {
    L"com.zembric.faultsnap.exe",
    L"com.zembric.openvpn.exe",
    L"com.zembric.tunshim.exe",
    L"com.zembric.drovel.exe",
    L"com.zembric.haltmere.exe",
    L"com.zembric.xray.exe",
    L"geoip.dat",
    L"geosite.dat",
    L"mailbag.exe",
    L"lumrelhelper.exe",
    L"WinDivert.dll",
    L"WinSparkle.dll",
    L"wintun.dll",
    L"WinDivert130_64.sys",
};

}  // namespace

void verify_installed_files() {
    for (const wchar_t* name : kSiblings) {
        const std::wstring path = common::sibling_path(name);
        if (path.empty() || path_exists(path)) continue;
        return show_error_box(
            L"Could not locate: \n%s\n\n"
            L"This could cause problems connecting to the VPN. Possibly the installation has become corrupted or an "
            L"antivirus product is blocking file access. \n\n"
            L"Please consider reinstalling Lumrel.\n\nCode V34A4C",
            path.c_str());
    }
}
