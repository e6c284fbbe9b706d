// Stands in for the updater: adds a line for each call to C:\winsparkle.txt. A check that the user asks for always
// finds an update. As the real library does, it answers on a thread of its own: there it asks whether the program
// may close, starts a process that stands for the installer (it writes C:\installer.txt), and asks the program to
// close. The clean-up waits for that thread, as the real one does.
#include <fstream>
#include <mutex>
#include <string>

#include "common/handle.h"
#include "common/process.h"

#define EXPORT extern "C" __declspec(dllexport)

namespace {

int (*can_shut_down)() = nullptr;
void (*shut_down)() = nullptr;
common::Handle updater;  // a thread, which a process may end without joining

void record(const std::string& call) {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    std::ofstream("C:\\winsparkle.txt", std::ios::app | std::ios::binary) << call << '\n';
}

bool start_installer() {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring shell = std::wstring(system) + L"\\cmd.exe";
    return static_cast<bool>(
        common::start_process({.program = shell, .command_line = L"cmd.exe /c echo installed>C:\\installer.txt"}));
}

DWORD WINAPI install_update(void*) {
    if (!can_shut_down()) {
        record("the program may not close");
    } else if (!start_installer()) {
        record("the installer did not start");
    } else {
        record("installer started");
        record("shutdown request from thread " + std::to_string(GetCurrentThreadId()));
        shut_down();
        record("shutdown request returned");
    }
    return 0;
}

}  // namespace

EXPORT void win_sparkle_set_appcast_url(const char* url) {
    record("set_appcast_url " + std::string(url));
}

EXPORT int win_sparkle_set_dsa_pub_pem(const char* pem) {
    record("set_dsa_pub_pem");
    return std::string_view(pem).starts_with("-----BEGIN PUBLIC KEY-----");
}

EXPORT void win_sparkle_set_automatic_check_for_updates(int on) {
    record("set_automatic_check_for_updates " + std::to_string(on));
}

EXPORT void win_sparkle_set_can_shutdown_callback(int (*callback)()) {
    can_shut_down = callback;
}

EXPORT void win_sparkle_set_shutdown_request_callback(void (*callback)()) {
    shut_down = callback;
}

EXPORT void win_sparkle_init() {
    record("init");
}

EXPORT void win_sparkle_cleanup() {
    record("cleanup");
    if (updater) WaitForSingleObject(updater.get(), INFINITE);
}

// Returns at once; the updater's window and all that follows belong to its own thread.
EXPORT void win_sparkle_check_update_with_ui() {
    record("check_update_with_ui");
    if (updater && WaitForSingleObject(updater.get(), 0) == WAIT_TIMEOUT) return;  // its window is open
    updater.reset(CreateThread(nullptr, 0, install_update, nullptr, 0, nullptr));
}
