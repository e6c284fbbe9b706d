#include "gui/api/http/user_agent.h"

#include "common/format.h"
#include "common/handle.h"
#include "common/version.h"

std::string windows_version_string() {
    // Unlike GetVersionEx, this tells the truth whatever the manifest says.
    LONG(WINAPI * get_version)(RTL_OSVERSIONINFOW*) = nullptr;
    RTL_OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof version};
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !common::load_function(ntdll, "RtlGetVersion", get_version) || get_version(&version) != 0) {
        return "Windows [unknown version]";
    }
    return common::format("Windows %lu.%lu.%lu", version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
}

std::string make_user_agent() {
    return common::format("com.zembric.lumrel/%s (%s)", common::kProductVersion, windows_version_string().c_str());
}
