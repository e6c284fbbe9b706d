#include "helper/engines/run_program.h"

#include "common/text.h"
#include "common/utf.h"
#include "helper/service/library/log.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

constexpr size_t kReadSize = 4096;
constexpr size_t kLargestOutput = size_t{1024} * 1024;
constexpr std::chrono::milliseconds kReadWait{20};

}  // namespace

program_result run_program(const std::vector<std::string>& command, std::chrono::milliseconds limit,
                           const spawn_options& options) {
    program_result result;
    auto child = process_exec(command, options);
    if (!child) return result;

    const stopwatch watch;
    while (watch.remaining(limit) > 0 && result.output.size() < kLargestOutput) {
        // A process that the child started may keep the pipe open.
        const bool had_ended = WaitForSingleObject(child->handle.get(), 0) == WAIT_OBJECT_0;
        const auto bytes = process_read_output(*child, kReadSize, kReadWait);
        if (!bytes || (bytes->empty() && had_ended)) break;
        result.output += *bytes;
    }
    result.exit_code = process_wait_exit_code(*child, std::chrono::milliseconds(watch.remaining(limit)));
    if (!result.exit_code) {
        lumrel_log(kOrdinary, "'%s' did not end in time", command.front().c_str());
        process_kill(child->id);
    }
    return result;
}

bool run_and_log(const std::vector<std::string>& command, std::chrono::milliseconds limit,
                 const spawn_options& options) {
    const program_result result = run_program(command, limit, options);
    for (const std::string_view line : common::words(result.output, "\r\n")) lumrel_log_line(kOrdinary, line);
    return result.succeeded();
}

std::string system_path(std::string_view name) {
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetSystemDirectoryW(folder.data(), MAX_PATH));
    return common::to_utf8(folder).append("\\").append(name);
}

}  // namespace lumrel
