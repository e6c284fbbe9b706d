#include "tools/twinrun/child.h"

#include <algorithm>

#include "common/command_line.h"
#include "common/console.h"
#include "common/file.h"
#include "common/format.h"
#include "common/safe_file.h"
#include "common/utf.h"
#include "tools/twinrun/stop_patience.h"

namespace twinrun {
namespace {

using common::format;
using common::print_line;
using std::chrono::milliseconds;

constexpr milliseconds kLongestWait{500};

// The log lies in a folder of the user's, and twinrun runs as the system account.
common::Handle create_log(const std::wstring& path) {
    common::Handle log = common::open_without_links(path, GENERIC_WRITE, common::kShareEverything, CREATE_ALWAYS);
    if (log && SetHandleInformation(log.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return log;
    const DWORD error = GetLastError();
    print_line(
        format("CreateFile(%s) failed: %lu; the second child keeps its console", common::to_utf8(path).c_str(), error),
        stderr);
    return {};
}

int64_t size_of(const common::Handle& file) {
    return file ? static_cast<int64_t>(common::file_size(file.get()).value_or(0)) : 0;
}

}  // namespace

Child::~Child() {
    if (process_ && !in_job_) TerminateProcess(handle(), 1);
}

bool Child::start(const Command& command, HANDLE job, const std::optional<std::wstring>& log) {
    const common::Handle output = log ? create_log(*log) : common::Handle();
    if (output) log_path_ = *log;

    // Suspended until it is in the job, so that nothing it starts can escape.
    process_ = common::start_process({.program = command.front(),
                                      .command_line = common::build_command_line(command),
                                      .flags = CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                                      .output = output.get()});
    if (!process_) return false;
    in_job_ = job && AssignProcessToJobObject(job, handle());
    if (job && !in_job_)
        print_line(format("AssignProcessToJobObject(%d) failed: %lu", number_, GetLastError()), stderr);
    ResumeThread(process_.thread.get());
    process_.thread.reset();
    return true;
}

void Child::stop(common::StopWindow& window) {
    if (!is_running()) return;
    const bool delivered = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_.id);
    if (!delivered)
        print_line(format("GenerateConsoleCtrlEvent(%lu) failed: %lu", process_.id, GetLastError()), stderr);

    const common::Handle log =
        common::open_without_links(log_path_, GENERIC_READ, common::kShareEverything, OPEN_EXISTING);
    StopPatience patience(delivered, size_of(log));
    const auto elapsed = [start = GetTickCount64()] { return GetTickCount64() - start; };
    for (;;) {
        const milliseconds left = patience.time_left(milliseconds(elapsed()), size_of(log));
        if (left.count() == 0) break;
        const common::WaitResult result = window.wait({handle()}, std::min(left, kLongestWait));
        if (result.kind == common::WaitResult::signalled) return;
        if (result.kind == common::WaitResult::failed) break;
    }
    print_line(format("Child %lu did not exit within %llu ms of its stop request; terminating", process_.id, elapsed()),
               stderr);
    TerminateProcess(handle(), 1);
}

bool Child::is_running() const {
    return process_ && WaitForSingleObject(handle(), 0) == WAIT_TIMEOUT;
}

DWORD Child::exit_code() const {
    DWORD code = 0;
    return GetExitCodeProcess(handle(), &code) && code != STILL_ACTIVE ? code : 0;
}

}  // namespace twinrun
