// The hidden window through which a console program is asked to stop, and the waits that serve it.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>

#include "common/win32.h"

namespace common {

enum class StopCause {
    request,         // WM_CLOSE, WM_DESTROY or WM_QUIT
    end_of_session,  // Windows may end the process as soon as the handler returns
};

struct WaitResult {
    enum Kind { signalled, messages_served, timed_out, failed };

    Kind kind;
    size_t index = 0;  // of the signalled handle
};

// A top-level window, not a message-only one: the helper service finds it by listing the process's windows.
class StopWindow {
public:
    enum class Outcome { created, class_failed, window_failed };

    explicit StopWindow(std::function<void(StopCause)> on_stop) : on_stop_(std::move(on_stop)) {}
    StopWindow(const StopWindow&) = delete;
    StopWindow& operator=(const StopWindow&) = delete;
    ~StopWindow();

    // `name` is the window's class and title. After a failure GetLastError tells why.
    Outcome create(const wchar_t* name);

    // Waits for one of the handles or for window messages, which it serves. Without a limit it waits for ever.
    WaitResult wait(std::initializer_list<HANDLE> handles, std::optional<std::chrono::milliseconds> limit = {});

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void drain_window_messages();

    std::function<void(StopCause)> on_stop_;
    HWND window_ = nullptr;
};

}  // namespace common
