#include "common/crash_handler.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <new>

#include "common/handle.h"

namespace {

constexpr std::wstring_view kFaultsnapName = L"com.zembric.faultsnap.exe";
constexpr DWORD kDumpLimitMs = 120'000;
constexpr DWORD kOtherCrashLimitMs = 180'000;
constexpr ULONG kStackReserveBytes = 64 * 1024;
constexpr size_t kLongestPath = 32'768;

std::atomic<DWORD> crashing_thread{0};
HANDLE dump_done = nullptr;  // never closed: a crash can come during the exit
bool dumps_omitted = false;
wchar_t dump_path[MAX_PATH];
wchar_t faultsnap_path[kLongestPath];
wchar_t command_line[kLongestPath];
CONTEXT captured_context;
EXCEPTION_RECORD captured_record;
EXCEPTION_POINTERS captured_pointers{&captured_record, &captured_context};

// For the crashes that bring no exception of their own.
[[gnu::noinline]] EXCEPTION_POINTERS* capture_exception_pointers() {
    RtlCaptureContext(&captured_context);
    captured_record.ExceptionAddress = __builtin_return_address(0);
    return &captured_pointers;
}

// Only ever a full path: the service must not run whatever the search path offers.
bool locate_faultsnap() {
    const DWORD length = GetModuleFileNameW(nullptr, faultsnap_path, kLongestPath);
    if (length + kFaultsnapName.size() >= kLongestPath) return false;
    wchar_t* separator = std::wcsrchr(faultsnap_path, L'\\');
    if (!separator) return false;
    separator[1 + kFaultsnapName.copy(separator + 1, kFaultsnapName.size())] = L'\0';
    return true;
}

void run_faultsnap(EXCEPTION_POINTERS* pointers) {
    if (dumps_omitted || !locate_faultsnap()) return;
    if (_snwprintf(command_line, kLongestPath - 1, L"\"%s\" %lu %lu %p \"%s\"", faultsnap_path, GetCurrentProcessId(),
                   GetCurrentThreadId(), pointers, dump_path) < 0) {
        return;
    }
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION created;
    if (!CreateProcessW(faultsnap_path, command_line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &created)) {
        return;
    }
    const common::Handle process(created.hProcess);
    const common::Handle thread(created.hThread);
    WaitForSingleObject(process.get(), kDumpLimitMs);
}

// The first crashing thread has the dump written; any other waits for that.
void launch_faultsnap(EXCEPTION_POINTERS* pointers) {
    DWORD owner = 0;
    if (crashing_thread.compare_exchange_strong(owner, GetCurrentThreadId())) {
        run_faultsnap(pointers ? pointers : capture_exception_pointers());
        SetEvent(dump_done);
    } else if (owner != GetCurrentThreadId()) {
        if (WaitForSingleObject(dump_done, kOtherCrashLimitMs) == WAIT_FAILED) Sleep(kOtherCrashLimitMs);
    }
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* pointers) {
    launch_faultsnap(pointers);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

template <typename... Ignored>
void on_runtime_failure(Ignored...) {
    on_unhandled_exception(nullptr);
}

// The runtime removes a handler before it calls it, and a second thread's abort would then cut the dump short.
void on_crash_signal(int number) {
    std::signal(number, on_crash_signal);
    on_unhandled_exception(nullptr);
}

}  // namespace

// Hardware faults are left to the exception filter: a signal handler would get them first, without their context.
// A pure virtual call ends in std::terminate.
void CCrashHandler::install_crash_handlers() {
    if (!dump_done) dump_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetUnhandledExceptionFilter(on_unhandled_exception);
    std::set_terminate(on_runtime_failure);
    std::set_new_handler(on_runtime_failure);
    _set_invalid_parameter_handler(on_runtime_failure);
    _set_error_mode(_OUT_TO_STDERR);  // or abort, in a windowed program, shows a box before it raises its signal
    for (const int number : {SIGABRT, SIGINT, SIGTERM}) std::signal(number, on_crash_signal);
}

// Keeps enough stack in reserve to start faultsnap after a stack overflow.
void CCrashHandler::install_thread_crash_handlers() {
    ULONG reserve = kStackReserveBytes;
    SetThreadStackGuarantee(&reserve);
}

bool CCrashHandler::set_dump_path(std::wstring_view path) {
    if (path.size() >= std::size(dump_path)) return false;
    dump_path[path.copy(dump_path, path.size())] = L'\0';
    return true;
}

void CCrashHandler::omit_dumps() {
    dumps_omitted = true;
}
