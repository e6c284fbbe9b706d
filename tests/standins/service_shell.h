// The body of a stand-in for a Windows service that Wine lacks: it runs until it is told to stop, and accepts the
// controls it is given beside stop.
#pragma once

#include "common/win32.h"

namespace standin {

namespace detail {

inline const wchar_t* service_name = nullptr;
inline DWORD extra_controls = 0;
inline SERVICE_STATUS_HANDLE status_handle = nullptr;
inline HANDLE stop_requested = nullptr;

inline void report(DWORD state) {
    SERVICE_STATUS status{.dwServiceType = SERVICE_WIN32_OWN_PROCESS, .dwCurrentState = state};
    if (state == SERVICE_RUNNING) status.dwControlsAccepted = SERVICE_ACCEPT_STOP | extra_controls;
    SetServiceStatus(status_handle, &status);
}

inline DWORD WINAPI handle_control(DWORD control, DWORD /*type*/, void* /*data*/, void* /*context*/) {
    if (control == SERVICE_CONTROL_INTERROGATE) return NO_ERROR;
    if (control == SERVICE_CONTROL_STOP) {
        report(SERVICE_STOP_PENDING);
        SetEvent(stop_requested);
        return NO_ERROR;
    }
    // A control that the service said it accepts is taken, and changes nothing here.
    const bool accepted = control == SERVICE_CONTROL_PARAMCHANGE && (extra_controls & SERVICE_ACCEPT_PARAMCHANGE);
    return accepted ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

inline void WINAPI service_main(DWORD /*count*/, wchar_t** /*arguments*/) {
    status_handle = RegisterServiceCtrlHandlerExW(service_name, handle_control, nullptr);
    if (!status_handle) return;
    stop_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    report(SERVICE_RUNNING);
    WaitForSingleObject(stop_requested, INFINITE);
    report(SERVICE_STOPPED);
}

}  // namespace detail

// The program's whole main.
inline int run_service(const wchar_t* name, DWORD extra_controls = 0) {
    detail::service_name = name;
    detail::extra_controls = extra_controls;
    SERVICE_TABLE_ENTRYW services[] = {{const_cast<wchar_t*>(name), detail::service_main}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(services) ? 0 : 1;
}

}  // namespace standin
