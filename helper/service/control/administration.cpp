#include "helper/service/control/administration.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "common/handle.h"
#include "common/program_path.h"
#include "common/utf.h"
#include "helper/service/control/service_dacl.h"
#include "helper/service/library/system.h"
#include "ipc/helper_service.h"

namespace helper {
namespace {

using namespace std::chrono_literals;
using common::ServiceHandle;
using ipc::kHelperServiceName;

constexpr auto kStopLimit = 30s;

// Prints one of the two texts: the success, or the call that failed with its error.
bool report(bool succeeded, const char* success, const char* call) {
    const DWORD error = GetLastError();
    if (succeeded) {
        std::printf("%s\n", success);
    } else {
        std::printf("%s failed (%lu)\n", call, error);
    }
    return succeeded;
}

bool read_status(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    if (ipc::query_service_status(service, status)) return true;
    std::printf("QueryServiceStatusEx failed (%lu)\n", GetLastError());
    return false;
}

// Calls `read(buffer, size, needed)` once to learn the size and once for the data; empty on failure.
template <typename Read>
std::vector<BYTE> read_sized(Read read) {
    DWORD needed = 0;
    read(nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !read(buffer.data(), needed, &needed)) return {};
    return buffer;
}

std::chrono::milliseconds quick_poll_interval(DWORD wait_hint_ms) {
    return std::clamp(std::chrono::milliseconds(wait_hint_ms / 10), 100ms, 1000ms);
}

bool send_stop(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    return ControlService(service, SERVICE_CONTROL_STOP, reinterpret_cast<SERVICE_STATUS*>(&status));
}

bool stop_dependent(const wchar_t* name, const lumrel::stopwatch& watch) {
    const ServiceHandle service = ipc::open_service(name, SERVICE_STOP | SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    if (!service || !send_stop(service.get(), status)) return false;
    while (status.dwCurrentState != SERVICE_STOPPED) {
        if (watch.remaining(kStopLimit) == 0) return false;
        lumrel::lumrel_msleep(quick_poll_interval(status.dwWaitHint));
        if (!ipc::query_service_status(service.get(), status)) return false;
    }
    return true;
}

void stop_dependents(SC_HANDLE service) {
    const lumrel::stopwatch watch;
    DWORD count = 0;
    const std::vector<BYTE> list = read_sized([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return EnumDependentServicesW(service, SERVICE_ACTIVE, reinterpret_cast<ENUM_SERVICE_STATUSW*>(buffer), size,
                                      needed, &count);
    });
    if (list.empty()) return;
    for (const auto& dependent : std::span(reinterpret_cast<const ENUM_SERVICE_STATUSW*>(list.data()), count)) {
        if (!stop_dependent(dependent.lpServiceName, watch)) return;
    }
}

// One round of waiting for a stop; false, with a text, when the time is up or the status cannot be read.
bool poll_stopping(SC_HANDLE service, SERVICE_STATUS_PROCESS& status, std::chrono::milliseconds interval,
                   const lumrel::stopwatch& watch) {
    if (watch.remaining(kStopLimit) == 0) {
        std::printf("Wait timed out\n");
        return false;
    }
    lumrel::lumrel_msleep(interval);
    return read_status(service, status);
}

bool set_start_type(DWORD start_type, const char* success) {
    const ServiceHandle service = ipc::open_service(kHelperServiceName, SERVICE_CHANGE_CONFIG);
    return service && report(ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                             success, "ChangeServiceConfig");
}

void print_setting(const char* label, const wchar_t* value) {
    std::printf("  %s: %s\n", label, value ? common::to_utf8(value).c_str() : "");
}

void print_setting_if_present(const char* label, const wchar_t* value) {
    if (value && *value) print_setting(label, value);
}

}  // namespace

bool install_service() {
    const std::wstring path = common::program_path();
    const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (path.empty() || !manager) return false;
    const std::wstring quoted = L'"' + path + L'"';
    const ServiceHandle service(CreateServiceW(
        manager.get(), kHelperServiceName, kHelperServiceName, SERVICE_QUERY_STATUS, SERVICE_WIN32_OWN_PROCESS,
        SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    return report(static_cast<bool>(service), "Service installed successfully", "CreateService");
}

bool delete_service() {
    const ServiceHandle service = ipc::open_service(kHelperServiceName, DELETE);
    return service && report(DeleteService(service.get()), "Service deleted successfully", "DeleteService");
}

bool reinstall_service() {
    stop_service_cmd();
    delete_service();
    return install_service() && describe_service() && enable_service() && set_service_dacl() && start_service_cmd();
}

bool start_service_cmd() {
    const ServiceHandle service = ipc::open_service(kHelperServiceName, SERVICE_ALL_ACCESS);
    SERVICE_STATUS_PROCESS status;
    if (!service || !read_status(service.get(), status)) return false;
    if (status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING) return false;
    if (!ipc::wait_service_state_change(service.get(), SERVICE_STOP_PENDING, status) ||
        !StartServiceW(service.get(), 0, nullptr)) {
        return false;
    }
    std::printf("Service start pending...\n");
    if (!read_status(service.get(), status)) return false;
    if (ipc::wait_service_running(service.get(), status)) {
        std::printf("Service started successfully.\n");
        return true;
    }
    std::printf("Service not started. \n  Current State: %lu\n  Exit Code: %lu\n  Check Point: %lu\n  Wait Hint: %lu\n",
                status.dwCurrentState, status.dwWin32ExitCode, status.dwCheckPoint, status.dwWaitHint);
    return false;
}

bool stop_service_cmd() {
    const lumrel::stopwatch watch;
    const ServiceHandle service =
        ipc::open_service(kHelperServiceName, SERVICE_STOP | SERVICE_ENUMERATE_DEPENDENTS | SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status;
    if (!service || !read_status(service.get(), status)) return false;
    while (status.dwCurrentState == SERVICE_STOP_PENDING) {
        if (!poll_stopping(service.get(), status, ipc::service_poll_interval(status.dwWaitHint), watch)) return false;
    }
    if (status.dwCurrentState == SERVICE_STOPPED) return true;

    stop_dependents(service.get());
    if (!send_stop(service.get(), status)) {
        std::printf("ControlService failed (%lu)\n", GetLastError());
        return false;
    }
    while (status.dwCurrentState != SERVICE_STOPPED) {
        if (!poll_stopping(service.get(), status, quick_poll_interval(status.dwWaitHint), watch)) return false;
    }
    std::printf("Service stopped successfully\n");
    return true;
}

bool enable_service() {
    return set_start_type(SERVICE_AUTO_START, "Service enabled successfully.");
}

bool disable_service() {
    return set_start_type(SERVICE_DISABLED, "Service disabled successfully.");
}

bool describe_service() {
    const ServiceHandle service = ipc::open_service(kHelperServiceName, SERVICE_CHANGE_CONFIG);
    if (!service) return false;
    wchar_t text[] = L"Helper service for Lumrel";
    SERVICE_DESCRIPTIONW description{text};
    const bool changed = ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
    std::puts(changed ? "Service description updated successfully." : "ChangeServiceConfig2 failed");
    return changed;
}

bool query_service_config() {
    const ServiceHandle service = ipc::open_service(kHelperServiceName, SERVICE_QUERY_CONFIG);
    if (!service) return false;
    const std::vector<BYTE> settings = read_sized([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return QueryServiceConfigW(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer), size, needed);
    });
    const std::vector<BYTE> description = read_sized([&](BYTE* buffer, DWORD size, DWORD* needed) {
        return QueryServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, buffer, size, needed);
    });
    if (settings.empty() || description.empty()) return false;

    const auto& config = *reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(settings.data());
    std::printf("%s configuration: \n  Type: 0x%lx\n  Start Type: 0x%lx\n  Error Control: 0x%lx\n",
                common::to_utf8(kHelperServiceName).c_str(), config.dwServiceType, config.dwStartType,
                config.dwErrorControl);
    print_setting("Binary path", config.lpBinaryPathName);
    print_setting("Account", config.lpServiceStartName);
    print_setting_if_present("Description",
                             reinterpret_cast<const SERVICE_DESCRIPTIONW*>(description.data())->lpDescription);
    print_setting_if_present("Load order group", config.lpLoadOrderGroup);
    if (config.dwTagId != 0) std::printf("  Tag ID: %lu\n", config.dwTagId);
    print_setting_if_present("Dependencies", config.lpDependencies);
    return true;
}

}  // namespace helper
