// A helper service of version 0.0.9, such as an earlier installation might have left running.
#include <semaphore>

#include "ipc/helper_service.h"
#include "tests/unit/gui/helperclient/scripted_helper.h"

namespace {

std::binary_semaphore stop_requested(0);

void WINAPI handle_control(DWORD control) {
    if (control == SERVICE_CONTROL_STOP) stop_requested.release();
}

void report(SERVICE_STATUS_HANDLE service, DWORD state) {
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, SERVICE_ACCEPT_STOP};
    SetServiceStatus(service, &status);
}

void WINAPI service_main(DWORD, wchar_t**) {
    const SERVICE_STATUS_HANDLE service = RegisterServiceCtrlHandlerW(ipc::kHelperServiceName, handle_control);
    {
        test::ScriptedHelper helper;
        helper.answer(ipc::HelperCommand::version, test::ok(ipc::VersionReply{0, 0, 9, ipc::kProtocolVersion}));
        report(service, SERVICE_RUNNING);
        stop_requested.acquire();
    }
    report(service, SERVICE_STOPPED);
}

}  // namespace

int wmain() {
    std::wstring name = ipc::kHelperServiceName;
    const SERVICE_TABLE_ENTRYW services[] = {{name.data(), service_main}, {}};
    return StartServiceCtrlDispatcherW(services) ? 0 : 1;
}
