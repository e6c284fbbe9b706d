#include "tools/tunshim/wintun.h"

#include <versionhelpers.h>

#include "common/console.h"
#include "common/system_error.h"
#include "common/utf.h"
#include "tools/tunshim/network_profiles.h"

namespace tunshim {
namespace {

using common::print_line;

constexpr int kHighestAdapterNumber = 1000;
constexpr DWORD kEnglish = 1033;

std::wstring free_adapter_name(const Wintun& wintun) {
    std::wstring name = kAdapterBaseName;
    for (int number = 2; number <= kHighestAdapterNumber; ++number) {
        void* taken = wintun.open_adapter(name.c_str());
        if (!taken) break;
        wintun.close_adapter(taken);
        name = kAdapterBaseName + (L" #" + std::to_wstring(number));
    }
    return name;
}

std::string format_windows_error(DWORD code) {
    const std::string text = code == 0 ? "" : common::to_utf8(common::system_error_text(code, kEnglish));
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

DWORD Wintun::load() {
    library.reset(LoadLibraryExW(L"wintun.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR));
    if (!library) {
        const DWORD error = GetLastError();
        print_line("Could not load wintun.dll");
        if (error == ERROR_INVALID_PARAMETER && !IsWindows8OrGreater()) {
            print_line(
                "On Windows 7, Windows updates KB3033929, KB4474419, and Service Pack 1 must be installed for WinTun "
                "to work");
        }
        return error;
    }
    if (common::load_function(library.get(), "WintunCreateAdapter", create_adapter) &&
        common::load_function(library.get(), "WintunCloseAdapter", close_adapter) &&
        common::load_function(library.get(), "WintunOpenAdapter", open_adapter) &&
        common::load_function(library.get(), "WintunDeleteDriver", delete_driver)) {
        return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    print_line("Could not load all required WinTun symbols");
    library.reset();
    return error;
}

Adapter::Adapter(const Wintun& wintun)
    : wintun_(wintun),
      name_(free_adapter_name(wintun)),
      handle_(wintun.create_adapter(name_.c_str(), L"OpenVPN", nullptr)) {
    print_line(handle_ ? "Successfully created '" + common::to_utf8(name_) + "' network adapter"
                       : "Failed to create adapter: " + format_windows_error(GetLastError()));
}

Adapter::~Adapter() {
    if (!handle_) return;
    wintun_.close_adapter(handle_);
    remove_network_profile(name_);  // Windows makes none for an adapter that never came up
}

}  // namespace tunshim
