// Starts the service's children and reads their output.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/handle.h"

namespace lumrel {

// The signed-in Windows user for whom a configuration was added.
struct session_user {
    common::Handle token;
};

struct lumrel_process {
    DWORD id = 0;
    common::Handle handle;
    common::Handle pipe;  // standard output and standard error
    std::string unread;   // what the line reader has taken from the pipe and not yet handed out
};

struct spawn_options {
    const session_user* user = nullptr;  // null starts the child as the service
    bool show_window = false;
};

// The child inherits its output pipe and no other handle. One that runs as the session user starts on the user's
// desktop with the user's environment, and without its output when Windows refuses it the pipe. A failure is logged.
std::optional<lumrel_process> process_spawn(const std::wstring& program, const std::wstring& command_line,
                                            bool want_output, const spawn_options& options = {});

// `arguments` begins with the program's full path. A command line that would be too long fails.
// With an output pipe, which the caller must drain, and at most 2047 bytes.
std::optional<lumrel_process> process_exec(const std::vector<std::string>& arguments,
                                           const spawn_options& options = {});
// Without a pipe, at most 8191 bytes, and logged.
std::optional<lumrel_process> lumrel_eopen(const std::vector<std::string>& arguments,
                                           const spawn_options& options = {});

// Up to `size` bytes that are waiting or come within `wait`: empty when none do, nothing at the end of the output.
std::optional<std::string> process_read_output(lumrel_process& process, size_t size, std::chrono::milliseconds wait);

// The next line without carriage returns, cut to `max_length`; nothing at the end of the output.
std::optional<std::string> process_read_line_blocking(lumrel_process& process, size_t max_length);

// Nothing when the child has not ended within `limit`.
std::optional<DWORD> process_wait_exit_code(const lumrel_process& process, std::chrono::milliseconds limit);

}  // namespace lumrel
