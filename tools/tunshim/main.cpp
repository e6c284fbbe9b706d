// tunshim runs OpenVPN on a WinTun adapter that exists for this one run; "uninstall" removes the driver instead.
#include "common/console.h"
#include "common/format.h"
#include "common/version.h"
#include "tools/tunshim/network_profiles.h"
#include "tools/tunshim/openvpn_run.h"
#include "tools/tunshim/wintun.h"

namespace tunshim {
namespace {

using common::print_line;

void uninstall_wintun_driver(const Wintun& wintun) {
    while (remove_network_profile(kAdapterBaseName)) print_line("Removed network profile");
    print_line(wintun.delete_driver() ? "Successfully removed WinTun driver" : "Failed to remove WinTun driver");
}

int tunshim_run(const Wintun& wintun, const std::vector<std::wstring>& arguments) {
    print_line("Running refactored tunshim");
    if (arguments.size() == 1 && arguments.front() == L"uninstall") {
        uninstall_wintun_driver(wintun);
        return 0;
    }

    print_line("Creating default WinTun device");
    const Adapter adapter(wintun);
    if (!adapter) return 1;
    const bool succeeded = OpenVpnRun().run(arguments);
    print_line("Removing temporarily created WinTun device");
    return succeeded ? 0 : 1;
}

}  // namespace
}  // namespace tunshim

int wmain(int argc, wchar_t** argv) {
    common::print_line(common::format("tunshim %s, the OpenVPN launcher for WinTun", common::kProductVersion));
    tunshim::Wintun wintun;
    if (const DWORD error = wintun.load()) {
        common::print_line(common::format("Failed to initialize Wintun: %lu", error));
        return 1;
    }
    return tunshim::tunshim_run(wintun, {argv + 1, argv + argc});
}
