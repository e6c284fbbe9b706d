#include "helper/engines/network/winhttp_proxy.h"

#include "common/win32.h"

#include <winhttp.h>

#include "common/text.h"
#include "common/utf.h"
#include "helper/engines/run_program.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

constexpr std::chrono::seconds kTimeForNetsh{10};

// A host that does not exist, first in the bypass list: it marks the setting as ours, also across a restart.
constexpr std::string_view kOwnMark = "lumrelstub";

enum class proxy_owner { nobody, us, someone_else };

proxy_owner current_owner() {
    WINHTTP_PROXY_INFO setting{};
    if (!WinHttpGetDefaultProxyConfiguration(&setting)) return proxy_owner::someone_else;
    const common::Owner<LPWSTR, GlobalFree> proxy(setting.lpszProxy);
    const common::Owner<LPWSTR, GlobalFree> bypass(setting.lpszProxyBypass);
    if (setting.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return proxy_owner::nobody;
    return bypass && common::contains(common::to_utf8(bypass.get()), kOwnMark) ? proxy_owner::us
                                                                               : proxy_owner::someone_else;
}

void run_netsh(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {system_path("netsh.exe"), "winhttp"});
    const program_result result = run_program(arguments, kTimeForNetsh);
    if (!result.succeeded())
        lumrel_log(kOrdinary, "netsh failed to change the WinHTTP proxy: %s", result.output.c_str());
}

}  // namespace

void set_winhttp_proxy(const std::string& host_and_port) {
    if (current_owner() == proxy_owner::someone_else) {
        lumrel_log(kOrdinary, "Leaving the WinHTTP proxy as the administrator has set it");
        return;
    }
    run_netsh({"set", "proxy", host_and_port, std::string(kOwnMark) + ";localhost;127.*;<local>"});
}

void reset_winhttp_proxy() {
    if (current_owner() == proxy_owner::us) run_netsh({"reset", "proxy"});
}

}  // namespace lumrel
