// A Windows event that starts unsignalled.
#pragma once

#include <initializer_list>

#include "common/handle.h"

namespace helper {

class Event {
public:
    enum class Reset { manual, automatic };

    explicit Event(Reset reset = Reset::manual)
        : handle_(CreateEventW(nullptr, reset == Reset::manual, FALSE, nullptr)) {}

    explicit operator bool() const { return static_cast<bool>(handle_); }
    HANDLE get() const { return handle_.get(); }

    void set() { SetEvent(get()); }
    void clear() { ResetEvent(get()); }
    bool wait(DWORD timeout_ms) const { return WaitForSingleObject(get(), timeout_ms) == WAIT_OBJECT_0; }
    bool is_set() const { return wait(0); }

private:
    common::Handle handle_;
};

// WAIT_OBJECT_0 plus the index of the first signalled handle, or another of Windows' wait results.
inline DWORD wait_for_any(std::initializer_list<HANDLE> handles, DWORD timeout_ms = INFINITE) {
    return WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.begin(), FALSE, timeout_ms);
}

}  // namespace helper
