// Starts and queries the helper service. After a failure GetLastError tells why.
#pragma once

#include <chrono>

#include "common/handle.h"

namespace ipc {

inline constexpr wchar_t kHelperServiceName[] = L"LumrelHelper";

inline constexpr int kServiceMissing = -1;
inline constexpr int kServiceStateUnknown = 0;

// SERVICE_STOPPED, SERVICE_RUNNING and so on, or one of the two values above.
int query_helper_service();

// True once the service runs.
bool start_helper_service();

common::ServiceHandle open_service(const wchar_t* name, DWORD access);
bool query_service_status(SC_HANDLE service, SERVICE_STATUS_PROCESS& status);

// A tenth of the wait hint, within 1 to 10 seconds.
std::chrono::milliseconds service_poll_interval(DWORD wait_hint_ms);

// True once the service has left `pending_state`; false when its check point stands still beyond its wait hint.
bool wait_service_state_change(SC_HANDLE service, DWORD pending_state, SERVICE_STATUS_PROCESS& status);

bool wait_service_running(SC_HANDLE service, SERVICE_STATUS_PROCESS& status);

}  // namespace ipc
