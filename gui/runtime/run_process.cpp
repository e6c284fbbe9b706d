#include "gui/runtime/run_process.h"

#include "common/command_line.h"
#include "common/file.h"
#include "common/process.h"
#include "common/system_error.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

namespace {

constexpr DWORD kExitWaitMilliseconds = 10'000;

const wchar_t* failure_format(common::StartStage stage) {
    if (stage == common::StartStage::attribute_list) return L"'%s' not started, no attribute list: %s";
    if (stage == common::StartStage::handle_list) return L"'%s' not started, no handle list: %s";
    return L"'%s' failed: %s";
}

ProcessResult not_started(const wchar_t* format, const std::wstring& command_line) {
    Logger::print(format, command_line.c_str(), format_system_error(GetLastError()).c_str());
    return {};
}

DWORD await_exit_code(const common::Process& process, const std::wstring& command_line) {
    DWORD exit_code = 0;
    if (WaitForSingleObject(process.handle.get(), kExitWaitMilliseconds) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.handle.get(), &exit_code)) {
        return exit_code;
    }
    Logger::print(L"'%s' did not end within %lu ms of closing its output", command_line.c_str(), kExitWaitMilliseconds);
    return STILL_ACTIVE;
}

}  // namespace

ProcessResult run_process(const std::wstring& path, const std::vector<std::wstring>& arguments) {
    std::wstring command_line = common::quote_argument(path);
    for (const std::wstring& argument : arguments) command_line += L' ' + common::quote_argument(argument);

    common::Pipe output = common::create_child_pipe(common::PipeUse::child_output);
    common::Pipe input = output ? common::create_child_pipe(common::PipeUse::child_input) : common::Pipe{};
    if (!input) return not_started(L"'%s' not started, no pipe: %s", command_line);

    auto failed_stage = common::StartStage::creation;
    const common::Process process = common::start_process({.program = path,
                                                           .command_line = command_line,
                                                           .flags = CREATE_NO_WINDOW,
                                                           .input = input.child_end.get(),
                                                           .output = output.child_end.get()},
                                                          &failed_stage);
    if (!process) return not_started(failure_format(failed_stage), command_line);

    // The child's input ends at once, and its output when it closes the last handle to it.
    input = {};
    output.child_end.reset();
    std::wstring text = utf8_to_wstring(common::read_all(output.parent_end.get()).value_or(""));
    return {.started = true, .exit_code = await_exit_code(process, command_line), .output = std::move(text)};
}

std::wstring format_system_error(uint32_t code) {
    const std::wstring text = common::system_error_text(code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT));
    return text.empty() ? L"error " + std::to_wstring(static_cast<int32_t>(code)) : text;
}
