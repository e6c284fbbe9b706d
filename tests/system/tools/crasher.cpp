// crasher DUMP main|worker WAY: prints the id of the chosen thread and crashes there in that way.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/console.h"
#include "common/crash_handler.h"
#include "common/win32.h"

namespace {

void abort_once_the_dump_is_begun(const std::wstring& dump) {
    while (GetFileAttributesW(dump.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(1);
    std::abort();
}

void crash(const std::wstring& way, const std::wstring& dump) {
    CCrashHandler::install_thread_crash_handlers();
    common::print_line(std::to_string(GetCurrentThreadId()));
    int* volatile nowhere = nullptr;
    if (way == L"null-write") *nowhere = 1;
    if (way == L"two-aborts") std::thread(abort_once_the_dump_is_begun, dump).detach();
    if (way == L"abort" || way == L"two-aborts") std::abort();
    if (way == L"throw") throw std::runtime_error("uncaught");
    if (way == L"out-of-memory") nowhere = new int[size_t{1} << 50];
}

}  // namespace

int wmain(int, wchar_t** argv) {
    CCrashHandler::install_crash_handlers();
    CCrashHandler::set_dump_path(argv[1]);
    if (std::wstring_view(argv[2]) == L"worker") {
        std::thread(crash, argv[3], argv[1]).join();
    } else {
        crash(argv[3], argv[1]);
    }
    return 0;
}
