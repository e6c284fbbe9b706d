// Starts a child process that inherits its standard handles and no others.
#pragma once

#include <string>

#include "common/handle.h"

namespace common {

struct ProcessStart {
    std::wstring program;  // a full path; no search path is used
    std::wstring command_line;
    DWORD flags = 0;
    HANDLE input = nullptr;   // inheritable, or null
    HANDLE output = nullptr;  // inheritable, or null; standard output and standard error
    HANDLE user_token = nullptr;
    void* environment = nullptr;
    const wchar_t* folder = nullptr;
    const wchar_t* desktop = nullptr;
};

struct Process {
    Handle handle;
    Handle thread;
    DWORD id = 0;

    explicit operator bool() const { return static_cast<bool>(handle); }
};

enum class StartStage { attribute_list, handle_list, creation };

// On failure the result is empty, GetLastError tells why and `failed_stage` where.
Process start_process(ProcessStart start, StartStage* failed_stage = nullptr);

struct Pipe {
    Handle parent_end;
    Handle child_end;  // inheritable

    explicit operator bool() const { return static_cast<bool>(parent_end); }
};

enum class PipeUse { child_output, child_input };

// On failure the result is empty and GetLastError tells why.
Pipe create_child_pipe(PipeUse use);

}  // namespace common
