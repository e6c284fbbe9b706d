#include "ipc/helper_service.h"

#include <algorithm>

#include "ipc/last_error.h"

namespace ipc {
namespace {

using namespace std::chrono_literals;

bool fail_with(DWORD code) {
    SetLastError(code);
    return false;
}

bool bring_up(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status;
    if (!query_service_status(service, status)) return false;
    switch (status.dwCurrentState) {
        case SERVICE_RUNNING: return true;
        case SERVICE_START_PENDING: return wait_service_running(service, status);
        case SERVICE_STOPPED:
        case SERVICE_STOP_PENDING:
            return wait_service_state_change(service, SERVICE_STOP_PENDING, status) &&
                   StartServiceW(service, 0, nullptr) && query_service_status(service, status) &&
                   wait_service_running(service, status);
        default: return fail_with(ERROR_INVALID_SERVICE_CONTROL);
    }
}

}  // namespace

common::ServiceHandle open_service(const wchar_t* name, DWORD access) {
    LastError error;
    const common::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    return error.keep(common::ServiceHandle(manager ? OpenServiceW(manager.get(), name, access) : nullptr));
}

int query_helper_service() {
    LastError error;
    const common::ServiceHandle service = open_service(kHelperServiceName, SERVICE_QUERY_STATUS);
    if (!service) {
        return error.keep(GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? kServiceMissing : kServiceStateUnknown);
    }
    SERVICE_STATUS_PROCESS status;
    if (!query_service_status(service.get(), status)) return error.keep(kServiceStateUnknown);
    return static_cast<int>(status.dwCurrentState);
}

bool start_helper_service() {
    LastError error;
    const common::ServiceHandle service = open_service(kHelperServiceName, SERVICE_START | SERVICE_QUERY_STATUS);
    return error.keep(service && bring_up(service.get()));
}

bool query_service_status(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    DWORD needed = 0;
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                &needed);
}

std::chrono::milliseconds service_poll_interval(DWORD wait_hint_ms) {
    return std::clamp(std::chrono::milliseconds(wait_hint_ms / 10), 1000ms, 10000ms);
}

bool wait_service_state_change(SC_HANDLE service, DWORD pending_state, SERVICE_STATUS_PROCESS& status) {
    ULONGLONG progressed_at = GetTickCount64();
    while (status.dwCurrentState == pending_state) {
        const DWORD check_point = status.dwCheckPoint;
        Sleep(static_cast<DWORD>(service_poll_interval(status.dwWaitHint).count()));
        if (!query_service_status(service, status)) return false;

        if (status.dwCheckPoint > check_point) {
            progressed_at = GetTickCount64();
        } else if (status.dwCurrentState == pending_state && GetTickCount64() - progressed_at > status.dwWaitHint) {
            return fail_with(ERROR_SERVICE_REQUEST_TIMEOUT);
        }
    }
    return true;
}

bool wait_service_running(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    if (!wait_service_state_change(service, SERVICE_START_PENDING, status)) return false;
    return status.dwCurrentState == SERVICE_RUNNING || fail_with(ERROR_SERVICE_NOT_ACTIVE);
}

}  // namespace ipc
