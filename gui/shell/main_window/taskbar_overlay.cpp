#include "gui/shell/main_window/taskbar_overlay.h"

#include "common/com_pointer.h"
#include "gui/winui/pictures.h"
#include "gui/winui/window.h"

#include <shobjidl.h>

namespace {

bool button_exists = false;
bool connected_shown = false;

void apply_overlay() {
    common::ComPointer<ITaskbarList3> taskbar;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(taskbar.put())))) return;
    if (FAILED(taskbar->HrInit())) return;
    const HICON overlay =
        connected_shown ? LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_CONNECTED_OVERLAY)) : nullptr;
    taskbar->SetOverlayIcon(winui::main_window(), overlay, connected_shown ? L"Connected" : L"Disconnected");
}

}  // namespace

UINT taskbar_button_created_message() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void accept_taskbar_button_messages(HWND window) {
    ChangeWindowMessageFilterEx(window, taskbar_button_created_message(), MSGFLT_ALLOW, nullptr);
}

void taskbar_button_created() {
    button_exists = true;
    apply_overlay();
}

void show_taskbar_overlay(bool connected) {
    connected_shown = connected;
    if (button_exists) apply_overlay();
}
