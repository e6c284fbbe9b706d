#include "helper/service/library/process.h"

#include <userenv.h>

#include <algorithm>

#include "common/command_line.h"
#include "common/process.h"
#include "common/system_error.h"
#include "common/utf.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/process_start.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLongestExecLine = 2047;
constexpr size_t kLongestEopenLine = 8191;
constexpr size_t kReadSize = 4096;
constexpr auto kOutputPollInterval = 10ms;

std::wstring always_quoted(const std::wstring& argument) {
    std::wstring quoted = common::quote_argument(argument);
    if (quoted != argument) return quoted;
    const size_t closing_backslashes = argument.size() - (argument.find_last_not_of(L'\\') + 1);
    return L'"' + argument + std::wstring(closing_backslashes, L'\\') + L'"';
}

std::string exec_line(const std::vector<std::string>& arguments) {
    std::wstring line;
    for (const std::string& argument : arguments) {
        line += (line.empty() ? L"" : L" ") + always_quoted(common::to_wide(argument));
    }
    return common::to_utf8(line);
}

std::optional<lumrel_process> start_line(const std::vector<std::string>& arguments, size_t longest_line,
                                         bool want_output, const spawn_options& options) {
    const std::string line = exec_line(arguments);
    const bool arrives_intact =
        line.size() <= longest_line &&
        std::ranges::all_of(arguments, [](const std::string& argument) { return utf8_to_wide(argument).has_value(); });
    std::optional<lumrel_process> process;
    if (!arguments.empty() && arrives_intact) {
        process = process_spawn(windows_path(arguments.front()), common::to_wide(line), want_output, options);
    }
    if (!process) lumrel_log(kOrdinary, "Failed exec line: '%s'", line.c_str());
    return process;
}

void exec_error(const std::wstring& program, const char* suffix, DWORD error) {
    const std::string description = common::to_utf8(common::system_error_text(error));
    lumrel_log(kOrdinary, "Can't execute \"%s\"%s: error %lu (%s)", common::to_utf8(program).c_str(), suffix, error,
               description.empty() ? "no description" : description.c_str());
}

using environment_block = common::Owner<void*, DestroyEnvironmentBlock>;

// The user's variables, as a logon gives them, rather than the service's.
environment_block environment_of(const session_user* user) {
    environment_block block;
    if (user && !CreateEnvironmentBlock(block.put(), user->token.get(), FALSE)) block.reset();
    return block;
}

// Starts the child suspended as the record says; resumed only once its handles are on our record.
DWORD start_as_recorded(const start_record& record, const std::wstring& program, const std::wstring& command_line,
                        const spawn_options& options, std::optional<lumrel_process>& started) {
    common::Pipe output;
    if (record.output && !(output = common::create_child_pipe(common::PipeUse::child_output))) return GetLastError();
    const environment_block environment = environment_of(record.user_environment ? options.user : nullptr);
    if (record.user_environment && !environment) return GetLastError();

    common::Process child =
        common::start_process({.program = program,
                               .command_line = command_line,
                               .flags = record.flags,
                               .output = output.child_end.get(),
                               .user_token = options.user ? options.user->token.get() : nullptr,
                               .environment = environment.get(),
                               .desktop = record.desktop.empty() ? nullptr : record.desktop.c_str()});
    if (!child) return GetLastError();
    started = lumrel_process{child.id, std::move(child.handle), std::move(output.parent_end)};
    ResumeThread(child.thread.get());
    return NO_ERROR;
}

// Waits for at least one byte; nothing at the end of the output.
std::optional<std::string> pipe_read(HANDLE pipe, size_t size) {
    std::string bytes(size, '\0');
    DWORD count = 0;
    if (!ReadFile(pipe, bytes.data(), static_cast<DWORD>(size), &count, nullptr)) return std::nullopt;
    bytes.resize(count);
    return bytes;
}

}  // namespace

std::optional<lumrel_process> process_spawn(const std::wstring& program, const std::wstring& command_line,
                                            bool want_output, const spawn_options& options) {
    if (options.user && !options.user->token) {
        lumrel_log(kVerbose, "can't execute command with user privileges because user is unknown");
        return std::nullopt;
    }
    std::optional<lumrel_process> started;
    const auto start = [&](const start_record& record) {
        return start_as_recorded(record, program, command_line, options, started);
    };
    DWORD error = NO_ERROR;
    const auto attempts = start_attempts(want_output, options.user != nullptr, options.show_window);
    if (!start_first_that_works(attempts, start, program, error)) {
        exec_error(program, options.user ? " as the session user" : "", error);
        return std::nullopt;
    }
    return started;
}

std::optional<lumrel_process> process_exec(const std::vector<std::string>& arguments, const spawn_options& options) {
    return start_line(arguments, kLongestExecLine, true, options);
}

std::optional<lumrel_process> lumrel_eopen(const std::vector<std::string>& arguments, const spawn_options& options) {
    if (arguments.empty()) {
        lumrel_log(kOrdinary, "can't launch empty command for lumrel_eopen");
        return std::nullopt;
    }
    lumrel_log(kOrdinary, "exec line: %s", exec_line(arguments).c_str());
    return start_line(arguments, kLongestEopenLine, false, options);
}

std::optional<std::string> process_read_output(lumrel_process& process, size_t size, std::chrono::milliseconds wait) {
    if (!process.unread.empty()) {
        std::string bytes = process.unread.substr(0, size);
        process.unread.erase(0, size);
        return bytes;
    }
    for (const stopwatch watch;; lumrel_msleep(kOutputPollInterval)) {
        DWORD waiting = 0;
        if (!process.pipe || !PeekNamedPipe(process.pipe.get(), nullptr, 0, nullptr, &waiting, nullptr)) {
            return std::nullopt;
        }
        if (waiting > 0) return pipe_read(process.pipe.get(), std::min<size_t>(waiting, size));
        if (watch.remaining(wait) == 0) return std::string();
    }
}

std::optional<std::string> process_read_line_blocking(lumrel_process& process, size_t max_length) {
    std::string line;
    for (;;) {
        const size_t end = process.unread.find('\n');
        for (const char c : std::string_view(process.unread).substr(0, end)) {
            if (c != '\r' && line.size() < max_length) line += c;
        }
        if (end != std::string::npos) {
            process.unread.erase(0, end + 1);
            return line;
        }
        const std::optional<std::string> more = pipe_read(process.pipe.get(), kReadSize);
        process.unread = more.value_or("");
        if (!more) return line.empty() ? std::nullopt : std::optional(line);
    }
}

std::optional<DWORD> process_wait_exit_code(const lumrel_process& process, std::chrono::milliseconds limit) {
    DWORD code = 0;
    if (!process.handle ||
        WaitForSingleObject(process.handle.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.handle.get(), &code)) {
        return std::nullopt;
    }
    return code;
}

}  // namespace lumrel
