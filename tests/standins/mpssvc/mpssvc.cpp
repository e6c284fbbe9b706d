// Stands in for Windows Defender Firewall's service, "MpsSvc", which Wine lacks. It keeps no rules: the netsh
// stand-in does, and answers only while this service runs, as netsh does.
#include "common/win32.h"

namespace {

constexpr wchar_t kName[] = L"MpsSvc";

SERVICE_STATUS_HANDLE status_handle = nullptr;
HANDLE stop_requested = nullptr;

void report(DWORD state) {
    SERVICE_STATUS status{.dwServiceType = SERVICE_WIN32_OWN_PROCESS, .dwCurrentState = state};
    if (state == SERVICE_RUNNING) status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    SetServiceStatus(status_handle, &status);
}

DWORD WINAPI handle_control(DWORD control, DWORD /*type*/, void* /*data*/, void* /*context*/) {
    switch (control) {
        case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
        case SERVICE_CONTROL_STOP:
            report(SERVICE_STOP_PENDING);
            SetEvent(stop_requested);
            return NO_ERROR;
        default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI service_main(DWORD /*count*/, wchar_t** /*arguments*/) {
    status_handle = RegisterServiceCtrlHandlerExW(kName, handle_control, nullptr);
    if (!status_handle) return;
    stop_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    report(SERVICE_RUNNING);
    WaitForSingleObject(stop_requested, INFINITE);
    report(SERVICE_STOPPED);
}

}  // namespace

int wmain() {
    SERVICE_TABLE_ENTRYW services[] = {{const_cast<wchar_t*>(kName), service_main}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(services) ? 0 : 1;
}
