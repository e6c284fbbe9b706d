#include "gui/shell/application/single_instance.h"

#include "common/handle.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/product.h"
#include "gui/shell/main_window/main_window.h"

namespace {

constexpr wchar_t kMutexName[] = L"Global\\com.zembric.lumrel.{7AD9E7AE-EE1C-4474-B742-093AE7A39AD0}";

common::Handle instance_mutex;  // only its existence counts

std::wstring failure_title() {
    return get_product_title() + L" Initialization error";
}

void hand_over(std::optional<MainCommand> task) {
    const HWND window = FindWindowW(kMainWindowClass, nullptr);
    if (!window)
        fatal_error_exit(failure_title().c_str(), L"Could not find window of already launched instance\n\nCode V34A26");
    if (!task) {
        ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
        ShowWindow(window, SW_SHOWNORMAL);
        return;
    }
    if (DWORD process = 0; GetWindowThreadProcessId(window, &process)) AllowSetForegroundWindow(process);
    PostMessageW(window, WM_COMMAND, *task, 0);
}

}  // namespace

bool ensure_single_instance(std::optional<MainCommand> task) {
    instance_mutex.reset(CreateMutexW(nullptr, FALSE, kMutexName));
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        instance_mutex.reset();  // or a box of this process would keep the next start out
        hand_over(task);
        return true;
    }
    if (error == ERROR_ACCESS_DENIED) {
        fatal_error_exit(failure_title().c_str(),
                         L"%s is already in use by another user on this computer. Ask them to disconnect and quit %s, "
                         L"then try again.\n\nCode V34A25",
                         kProductName, kProductName);
    }
    if (!instance_mutex) {
        fatal_error_exit(failure_title().c_str(),
                         L"Could not create unique mutex to ensure a single instance is running\n\nCode V34A4F");
    }
    return false;
}
