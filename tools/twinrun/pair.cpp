#include "tools/twinrun/pair.h"

#include "common/console.h"
#include "common/format.h"
#include "common/scope_exit.h"
#include "common/socket.h"
#include "tools/twinrun/endpoint.h"

namespace twinrun {
namespace {

using common::WaitResult;
using namespace std::chrono_literals;

constexpr auto kEndpointLimit = 40s;
constexpr auto kEndpointPause = 250ms;

// Shared with the console handler, which takes no context.
common::Handle stop_event;

void signal_stop() {
    SetEvent(stop_event.get());
}

bool stop_requested() {
    return WaitForSingleObject(stop_event.get(), 0) == WAIT_OBJECT_0;
}

// Any other event ends twinrun at once, and the job then ends the children.
BOOL WINAPI twinrun_console_handler(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    signal_stop();
    return TRUE;
}

// Returns the exit code for the failure.
DWORD report_api_failure(const char* call) {
    const DWORD error = GetLastError();
    common::print_line(common::format("%s failed: %lu", call, error), stderr);
    return error == 0 ? 1 : error;
}

}  // namespace

Pair::Pair(Options options) : options_(std::move(options)), window_([](common::StopCause) { signal_stop(); }) {}

DWORD Pair::run() {
    if (!create_job()) return 1;
    stop_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_event) return report_api_failure("CreateEvent");
    if (window_.create(L"TwinrunHiddenWndClass") != common::StopWindow::Outcome::created) {
        return report_api_failure("CreateWindow");
    }
    SetConsoleCtrlHandler(twinrun_console_handler, TRUE);
    const common::ScopeExit remove_handler([] { SetConsoleCtrlHandler(twinrun_console_handler, FALSE); });

    if (!first_.start(options_.first, job_.get())) return report_api_failure("CreateProcess(1)");
    if (options_.wait_endpoint && !wait_for_endpoint(*options_.wait_endpoint)) {
        stop_children();
        return first_.exit_code();
    }
    if (!second_.start(options_.second, job_.get(), options_.child2_log)) return report_api_failure("CreateProcess(2)");
    return watch_children();
}

// A job that would not end its processes is of no use; the children then go without one.
bool Pair::create_job() {
    job_.reset(CreateJobObjectW(nullptr, nullptr));
    if (!job_) {
        report_api_failure("CreateJobObject");
        return false;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        report_api_failure("SetInformationJobObject");
        job_.reset();
    }
    return true;
}

// Whether the second child is to start. It does so also when the endpoint never answered.
bool Pair::wait_for_endpoint(const Endpoint& endpoint) {
    const common::Winsock winsock;
    if (winsock.error()) common::print_line(common::format("WSAStartup failed: %d", winsock.error()), stderr);

    const auto deadline = std::chrono::steady_clock::now() + kEndpointLimit;
    while (!stop_requested() && first_.is_running()) {
        if (try_connect_endpoint(endpoint) || std::chrono::steady_clock::now() >= deadline) return true;
        window_.wait({first_.handle(), stop_event.get()}, kEndpointPause);
    }
    return false;
}

DWORD Pair::watch_children() {
    WaitResult result;
    do {
        result = window_.wait({first_.handle(), second_.handle(), stop_event.get()});
    } while (result.kind == WaitResult::messages_served);
    if (result.kind != WaitResult::signalled) return report_api_failure("MsgWaitForMultipleObjects");

    const DWORD exit_code = result.index == 0 ? first_.exit_code() : result.index == 1 ? second_.exit_code() : 0;
    stop_children();
    return exit_code;
}

// The second child depends on the first, so it goes first.
void Pair::stop_children() {
    second_.stop(window_);
    first_.stop(window_);
}

}  // namespace twinrun
