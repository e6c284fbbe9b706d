// Joins its standard input and output to a named pipe, byte for byte, so that a test outside Wine can be the client.
// Once connected it writes its process id as four bytes. It ends when either side closes. Given a patience in ms it
// opens the pipe as the GUI does: it waits that long for a busy pipe, else it ends with Windows' error, saying nothing.
//     pipe_relay.exe PIPE [PATIENCE]
#include <string>
#include <thread>

#include "common/file.h"
#include "common/handle.h"

namespace {

constexpr DWORD kOrdinaryUsersAccess = 0x100183;
constexpr DWORD kPauseMs = 20;
constexpr DWORD kBusyWaitMs = 250;

HANDLE open(const wchar_t* name) {
    return CreateFileW(name, kOrdinaryUsersAccess, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

HANDLE connect_when_there(const wchar_t* name) {
    for (;; Sleep(kPauseMs)) {
        if (const HANDLE pipe = open(name); pipe != INVALID_HANDLE_VALUE) return pipe;
    }
}

HANDLE connect_within(const wchar_t* name, DWORD patience_ms) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const HANDLE pipe = open(name);
        if (pipe != INVALID_HANDLE_VALUE) return pipe;
        const DWORD error = GetLastError();
        if (error != ERROR_PIPE_BUSY || GetTickCount64() - start >= patience_ms) ExitProcess(error);
        WaitNamedPipeW(name, kBusyWaitMs);
    }
}

template <typename Call>
bool transfer(Call call, HANDLE pipe, char* bytes, DWORD& count) {
    const common::Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED operation{.hEvent = done.get()};
    return (call(pipe, bytes, count, nullptr, &operation) || GetLastError() == ERROR_IO_PENDING) &&
           GetOverlappedResult(pipe, &operation, &count, TRUE);
}

void copy_input_to(HANDLE pipe) {
    static char buffer[32768];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) && count > 0) {
        transfer(WriteFile, pipe, buffer, count);  // after a failure there may still be something to read
    }
    ExitProcess(0);
}

void copy_to_output(HANDLE pipe) {
    static char buffer[32768];
    for (DWORD count = sizeof buffer; transfer(ReadFile, pipe, buffer, count); count = sizeof buffer) {
        common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), {buffer, count});
    }
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
    const HANDLE pipe =
        count > 2 ? connect_within(arguments[1], std::stoul(arguments[2])) : connect_when_there(arguments[1]);
    const DWORD pid = GetCurrentProcessId();
    common::write_all(GetStdHandle(STD_OUTPUT_HANDLE), {reinterpret_cast<const char*>(&pid), sizeof pid});
    std::thread(copy_input_to, pipe).detach();
    copy_to_output(pipe);
    ExitProcess(0);
}
