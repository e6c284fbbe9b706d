#include "helper/service/library/process_control.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "common/handle.h"
#include "helper/service/library/engine_ops.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/program_names.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr UINT kWindowMessageLimitMs = 1500;
constexpr UINT kExitCodeOfLeftOvers = 9;
constexpr auto kTimeForAdapterToGo = 3s;

bool is_active(HANDLE process) {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

// The handles keep each id from passing to another process.
std::vector<common::Handle> open_processes_running(std::string_view path, DWORD access) {
    std::vector<common::Handle> found;
    const std::string file_name = path_basename(path);
    for (const common::RunningProcess& running : common::running_processes()) {
        if (running.id == GetCurrentProcessId() || !paths_equal(running.file_name, file_name)) continue;
        common::Handle process(OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, running.id));
        if (process && is_active(process.get()) && paths_equal(process_image_path(process.get()).value_or(""), path)) {
            found.push_back(std::move(process));
        }
    }
    return found;
}

// The input method's windows belong to the process too, and closing one of them stops nothing. Windows gives them
// an owner; Wine lists them unowned, and may list one first.
bool is_input_method_window(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return GetWindow(window, GW_OWNER) || std::wstring_view(name) == L"IME" ||
           std::wstring_view(name) == L"MSCTFIME UI";
}

HWND first_window_of(DWORD pid) {
    struct window_search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& wanted = *reinterpret_cast<window_search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == wanted.pid && !is_input_method_window(window)) wanted.found = window;
            return wanted.found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void kill_program(const std::string& path) {
    if (!path.empty()) kill_processes_by_image_name(path_basename(path));
}

}  // namespace

bool pid_is_running(DWORD pid) {
    const common::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process && is_active(process.get());
}

bool pid_has_exited(DWORD pid) {
    if (pid == 0) return false;
    const common::Handle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
}

bool process_kill(DWORD pid) {
    lumrel_log(kVerbose, "stopping process %lu", pid);
    if (pid == 0) return true;
    const common::Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    return process && TerminateProcess(process.get(), 0);
}

bool process_close_windows(DWORD pid) {
    lumrel_log(kVerbose, "terminating process %lu", pid);
    const HWND window = pid != 0 ? first_window_of(pid) : nullptr;
    if (!window) return false;
    for (const UINT message : {WM_CLOSE, WM_DESTROY, WM_QUIT}) {
        if (SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, kWindowMessageLimitMs, nullptr)) return true;
        if (!IsWindow(window)) return true;  // it is on its way out, and may have things to put back
    }
    process_kill(pid);
    return true;
}

std::optional<DWORD> find_process_by_image_path(std::string_view path) {
    const std::vector<common::Handle> found = open_processes_running(path, 0);
    if (found.empty()) return std::nullopt;
    return GetProcessId(found.front().get());
}

bool kill_processes_by_image_name(std::string_view file_name) {
    bool any = false;
    for (const auto& process :
         open_processes_running(service_folder() + "/" + std::string(file_name), PROCESS_TERMINATE)) {
        if (TerminateProcess(process.get(), kExitCodeOfLeftOvers)) any = true;
    }
    return any;
}

void terminate_engine_programs() {
    engines().drovel_force_shutdown();

    // The program known as OpenVPN is tunshim, whose child would outlive it.
    kill_program(programs().openvpn);
    if (!programs().openvpn.empty()) kill_processes_by_image_name(kOpenVpnProgram);

    kill_program(programs().xray);
    const bool tun_mode_possible = !programs().xray.empty() || !programs().drovel.empty();
    if (tun_mode_possible && kill_processes_by_image_name(kTun2proxyProgram)) lumrel_msleep(kTimeForAdapterToGo);
    kill_program(programs().drovel);
}

}  // namespace lumrel
