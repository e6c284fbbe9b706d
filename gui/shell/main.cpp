// The entry point of Velquin.exe.
#include <cwchar>

#include "common/handle.h"
#include "gui/helperclient/proxy_config_command.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    int count = 0;
    const common::LocalMemory<wchar_t**> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    for (int index = 0; index < count; ++index) {
        wchar_t** rest = arguments.get() + index;
        if (_wcsicmp(*rest, L"-configproxy") == 0) return run_proxy_config_command(count - index, rest);
    }
    return 0;
}
