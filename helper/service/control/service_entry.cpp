#include "helper/service/control/service_entry.h"

#include "common/crash_handler.h"
#include "helper/service/control/helper_core.h"
#include "helper/service/log.h"
#include "ipc/helper_service.h"

namespace helper {
namespace {

using namespace std::chrono_literals;

constexpr DWORD kStartWaitHintMs = 15000;
constexpr DWORD kStopWaitHintMs = 5000;
constexpr auto kStopBudget = 60s;
constexpr auto kSystemShutdownBudget = 20s;
constexpr auto kStopReportInterval = 2s;
constexpr DWORD kAcceptedControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_POWEREVENT |
                                    SERVICE_ACCEPT_SESSIONCHANGE | SERVICE_ACCEPT_PRESHUTDOWN;

// The service-specific exit codes.
enum class StartFailure : DWORD { initialisation = 1, pipe_not_claimed = 2, no_stop_event = 3 };

class ServiceStatus {
public:
    void attach(SERVICE_STATUS_HANDLE handle) { handle_ = handle; }

    void report_service_status(DWORD state, DWORD wait_hint_ms = 0) {
        const std::lock_guard lock(mutex_);
        const bool pending = state != SERVICE_RUNNING && state != SERVICE_STOPPED;
        status_.dwCurrentState = state;
        status_.dwWaitHint = wait_hint_ms;
        status_.dwControlsAccepted = state == SERVICE_RUNNING ? kAcceptedControls : 0;
        status_.dwCheckPoint = pending ? ++last_check_point_ : 0;
        if (!SetServiceStatus(handle_, &status_)) {
            log("SetServiceStatus(state %lu) failed: %lu", state, GetLastError());
        } else if (state == SERVICE_STOPPED || state == SERVICE_STOP_PENDING) {
            log("reported service state %lu to the SCM", state);
        }
    }

    void report_failure(StartFailure failure) {
        {
            const std::lock_guard lock(mutex_);
            status_.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
            status_.dwServiceSpecificExitCode = static_cast<DWORD>(failure);
        }
        report_service_status(SERVICE_STOPPED);
    }

    void report_again() {
        const std::lock_guard lock(mutex_);
        SetServiceStatus(handle_, &status_);
    }

private:
    std::mutex mutex_;
    SERVICE_STATUS_HANDLE handle_ = nullptr;
    SERVICE_STATUS status_{.dwServiceType = SERVICE_WIN32_OWN_PROCESS};
    DWORD last_check_point_ = 0;
};

struct Service {
    ServiceStatus status;
    Event stop_requested;
    std::atomic<HelperCore*> core = nullptr;
};

// The control handler can be called for as long as the process lives.
Service& service() {
    static auto* const instance = new Service;
    return *instance;
}

void request_stop(const char* reason, std::chrono::milliseconds budget) {
    service().status.report_service_status(SERVICE_STOP_PENDING, kStopWaitHintMs);
    if (HelperCore* core = service().core) core->start_teardown_thread(reason, budget);
    service().stop_requested.set();
}

void log_power_event(DWORD event_type) {
    const auto log_as = [event_type](const char* name) { log("power event: %s (%lu)", name, event_type); };
    if (event_type == PBT_APMSUSPEND) log_as("suspend");
    if (event_type == PBT_APMRESUMESUSPEND) log_as("resume");
    if (event_type == PBT_APMRESUMEAUTOMATIC) log_as("automatic resume");
}

void note_session_change(DWORD event_type, const WTSSESSION_NOTIFICATION* notification) {
    HelperCore* const core = service().core;
    if (core && notification) core->library().handle_session_change(event_type, notification->dwSessionId);
}

DWORD WINAPI service_ctrl_handler(DWORD control, DWORD event_type, void* event_data, void*) noexcept {
    switch (control) {
        case SERVICE_CONTROL_STOP: request_stop("service stop", kStopBudget); break;
        case SERVICE_CONTROL_SHUTDOWN:
        case SERVICE_CONTROL_PRESHUTDOWN: request_stop("system shutdown", kSystemShutdownBudget); break;
        case SERVICE_CONTROL_INTERROGATE: service().status.report_again(); break;
        case SERVICE_CONTROL_POWEREVENT: log_power_event(event_type); break;
        case SERVICE_CONTROL_SESSIONCHANGE:
            note_session_change(event_type, static_cast<const WTSSESSION_NOTIFICATION*>(event_data));
            break;
        default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
    return NO_ERROR;
}

void service_main() {
    ServiceStatus& status = service().status;
    if (!service().stop_requested) return status.report_failure(StartFailure::no_stop_event);
    HelperCore* const core = service().core = HelperCore::helper_init();
    if (!core) return status.report_failure(StartFailure::initialisation);
    if (!core->claim_helper_pipe()) return status.report_failure(StartFailure::pipe_not_claimed);

    status.report_service_status(SERVICE_RUNNING);
    service().stop_requested.wait(INFINITE);
    log("service main: stop requested; waiting for the teardown");
    while (!core->wait_teardown(kStopReportInterval))
        status.report_service_status(SERVICE_STOP_PENDING, kStopWaitHintMs);
    status.report_service_status(SERVICE_STOPPED);
    log("service main: returning to the dispatcher");
}

void WINAPI register_service_ctrl_handler(DWORD, wchar_t**) noexcept {
    CCrashHandler::install_thread_crash_handlers();
    const SERVICE_STATUS_HANDLE handle =
        RegisterServiceCtrlHandlerExW(ipc::kHelperServiceName, service_ctrl_handler, nullptr);
    if (!handle) return;
    service().status.attach(handle);
    service().status.report_service_status(SERVICE_START_PENDING, kStartWaitHintMs);
    service_main();
}

}  // namespace

bool run_service_dispatcher() {
    std::wstring name = ipc::kHelperServiceName;
    const SERVICE_TABLE_ENTRYW services[] = {{name.data(), register_service_ctrl_handler}, {}};
    return StartServiceCtrlDispatcherW(services);
}

}  // namespace helper
