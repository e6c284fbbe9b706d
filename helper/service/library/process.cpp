#include "helper/service/library/process.h"

#include <algorithm>

#include "common/command_line.h"
#include "common/process.h"
#include "common/system_error.h"
#include "common/utf.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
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

DWORD creation_flags(bool want_output, const spawn_options& options) {
    const DWORD flags = CREATE_SUSPENDED | (options.show_window ? 0 : CREATE_NO_WINDOW);
    if (options.user) return flags | CREATE_BREAKAWAY_FROM_JOB;
    return want_output ? flags : flags | CREATE_NEW_PROCESS_GROUP;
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
    common::Pipe output;
    if (want_output && !(output = common::create_child_pipe(common::PipeUse::child_output))) return std::nullopt;

    common::Process child = common::start_process({.program = program,
                                                   .command_line = command_line,
                                                   .flags = creation_flags(want_output, options),
                                                   .output = output.child_end.get(),
                                                   .user_token = options.user ? options.user->token.get() : nullptr});
    if (!child) {
        exec_error(program, options.user ? " as the session user" : "", GetLastError());
        return std::nullopt;
    }
    lumrel_process process{child.id, std::move(child.handle), std::move(output.parent_end)};
    ResumeThread(child.thread.get());
    return process;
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
