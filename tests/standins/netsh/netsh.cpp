// Stands in for "netsh winhttp set proxy SERVER BYPASS", "reset proxy" and "show proxy", and for the firewall's rules.
// Wine's netsh does nothing.
#include "common/win32.h"

#include <winhttp.h>

#include <cstdio>
#include <string>

#include "common/utf.h"
#include "tests/standins/netsh/firewall.h"

int wmain(int count, wchar_t** arguments) {
    if (count < 4) return 1;
    if (std::wstring_view(arguments[1]) == L"advfirewall" && std::wstring_view(arguments[2]) == L"firewall") {
        return firewall_command({arguments + 3, static_cast<size_t>(count - 3)});
    }
    const std::wstring command = std::wstring(arguments[1]) + L" " + arguments[2] + L" " + arguments[3];
    WINHTTP_PROXY_INFO setting{.dwAccessType = WINHTTP_ACCESS_TYPE_NO_PROXY};
    if (command == L"winhttp show proxy" && WinHttpGetDefaultProxyConfiguration(&setting)) {
        std::puts(setting.lpszProxy ? common::to_utf8(setting.lpszProxy).c_str() : "");
        return 0;
    }
    if (command == L"winhttp set proxy" && count == 6) {
        setting = {WINHTTP_ACCESS_TYPE_NAMED_PROXY, arguments[4], arguments[5]};
    } else if (command != L"winhttp reset proxy") {
        return 1;
    }
    return WinHttpSetDefaultProxyConfiguration(&setting) ? 0 : 1;
}
