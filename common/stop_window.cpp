#include "common/stop_window.h"

namespace common {

StopWindow::~StopWindow() {
    if (!window_) return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

StopWindow::Outcome StopWindow::create(const wchar_t* name) {
    const WNDCLASSW window_class{
        .lpfnWndProc = window_proc, .hInstance = GetModuleHandleW(nullptr), .lpszClassName = name};
    if (!RegisterClassW(&window_class)) return Outcome::class_failed;
    window_ = CreateWindowExW(0, name, name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, window_class.hInstance, nullptr);
    if (!window_) return Outcome::window_failed;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return Outcome::created;
}

WaitResult StopWindow::wait(std::initializer_list<HANDLE> handles, std::optional<std::chrono::milliseconds> limit) {
    const auto count = static_cast<DWORD>(handles.size());
    const DWORD result = MsgWaitForMultipleObjects(count, handles.begin(), FALSE,
                                                   limit ? static_cast<DWORD>(limit->count()) : INFINITE, QS_ALLINPUT);
    if (result < WAIT_OBJECT_0 + count) return {WaitResult::signalled, result - WAIT_OBJECT_0};
    if (result != WAIT_OBJECT_0 + count && result != WAIT_TIMEOUT) return {WaitResult::failed};

    // After a time-out too: a thread that has not looked for messages in five seconds counts as hung whenever it is
    // busy, and whoever asks it to stop then ends it by force.
    drain_window_messages();
    return {result == WAIT_TIMEOUT ? WaitResult::timed_out : WaitResult::messages_served};
}

LRESULT StopWindow::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (auto* self = reinterpret_cast<StopWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        switch (message) {
            case WM_CLOSE:
            case WM_DESTROY:
            case WM_QUIT: self->on_stop_(StopCause::request); return 0;
            case WM_ENDSESSION:
                // Without wParam the shutdown was called off.
                if (wparam) self->on_stop_(StopCause::end_of_session);
                return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void StopWindow::drain_window_messages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return on_stop_(StopCause::request);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace common
