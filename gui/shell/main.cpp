// The entry point of Velquin.exe.
#include <cstdio>

#include "common/win32.h"
#include "gui/shell/application/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int show_command) {
    const int exit_code = run_application(show_command);
    std::fflush(nullptr);
    // Worker threads may still be running, so no global object must be destroyed under them.
    TerminateProcess(GetCurrentProcess(), exit_code);
    return exit_code;
}
