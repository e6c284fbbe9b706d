#include "gui/helperclient/elevated_start.h"

#include <mutex>

#include "common/scope_exit.h"

#include <objbase.h>

namespace {

std::mutex mutex;
std::function<HWND()> elevation_owner;

HWND owner_window() {
    std::function<HWND()> owner;
    {
        const std::lock_guard lock(mutex);
        owner = elevation_owner;
    }
    return owner ? owner() : nullptr;
}

}  // namespace

void set_elevation_owner(std::function<HWND()> owner) {
    const std::lock_guard lock(mutex);
    elevation_owner = std::move(owner);
}

bool start_elevated(SHELLEXECUTEINFOW& start) {
    // Microsoft asks for a single-threaded apartment before ShellExecuteEx; a thread that has COM keeps its own.
    const bool has_com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    const common::ScopeExit release_com([has_com] {
        const DWORD error = GetLastError();
        if (has_com) CoUninitialize();
        SetLastError(error);
    });
    start.lpVerb = L"runas";
    start.hwnd = owner_window();
    return ShellExecuteExW(&start);
}
