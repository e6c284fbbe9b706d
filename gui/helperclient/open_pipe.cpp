#include "gui/helperclient/open_pipe.h"

#include <chrono>
#include <optional>

#include "ipc/helper_pipe.h"
#include "ipc/helper_service.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kBusyPatience{3};
constexpr DWORD kBusyWaitMs = 250;

common::Handle open_free_instance(DWORD& error) {
    // The server may find out who the client is, but not act as the client.
    constexpr DWORD kFlags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

    std::optional<Clock::time_point> busy_since;
    for (;;) {
        common::Handle pipe(CreateFileW(ipc::helper_pipe_name(), ipc::kHelperPipeClientAccess, 0, nullptr,
                                        OPEN_EXISTING, kFlags, nullptr));
        error = pipe ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_PIPE_BUSY) return pipe;

        if (!busy_since) busy_since = Clock::now();
        if (Clock::now() - *busy_since >= kBusyPatience) return {};
        if (!WaitNamedPipeW(ipc::helper_pipe_name(), kBusyWaitMs) && GetLastError() != ERROR_SEM_TIMEOUT) {
            error = GetLastError();
            return {};
        }
    }
}

bool is_helper_service(DWORD process_id) {
    const common::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return false;
    const common::ServiceHandle service(OpenServiceW(manager.get(), ipc::kHelperServiceName, SERVICE_QUERY_STATUS));
    SERVICE_STATUS_PROCESS status{};
    return service && ipc::query_service_status(service.get(), status) && status.dwCurrentState != SERVICE_STOPPED &&
           status.dwProcessId == process_id;
}

bool runs_as_this_user(DWORD process_id) {
    const common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) return false;
    const ipc::Bytes user = ipc::process_user_sid(process.get());
    return !user.empty() && user == ipc::current_user_sid();
}

// While the service is stopped anybody can create a pipe of its name, and would be sent the user's VPN passwords.
// A process of this user's is the helper in console mode.
bool has_trusted_server(HANDLE pipe) {
    ULONG process_id = 0;
    return GetNamedPipeServerProcessId(pipe, &process_id) &&
           (is_helper_service(process_id) || runs_as_this_user(process_id));
}

}  // namespace

common::Handle open_helper_pipe(DWORD& error) {
    common::Handle pipe = open_free_instance(error);
    if (pipe && !has_trusted_server(pipe.get())) {
        error = kErrorForeignPipeServer;
        return {};
    }
    return pipe;
}
