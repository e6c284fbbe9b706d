// Lets one request at a time into the connection library, and none while a reset is wanted or the service stops.
#pragma once

#include <atomic>

#include "helper/service/event.h"

namespace helper {

class LibraryLock {
public:
    // Releases the lock when it goes; empty when the lock was not acquired.
    using Held = common::Owner<HANDLE, ReleaseMutex>;

    struct Admission {
        Held held;
        bool resetting = false;  // the reason for a refusal, unless the service is stopping or the wait failed
    };

    explicit LibraryLock(const Event& stop) : stop_(stop) {}

    explicit operator bool() const { return mutex_ && resetting_event_; }

    // Also gives up, neither held nor resetting, once `abandoned` is set.
    Admission wait_library_lock(HANDLE abandoned);
    Held wait_library_lock_for_reset(DWORD timeout_ms);
    Held wait_library_lock_for_look(DWORD timeout_ms);

    // Turns away the requests that wait, and new ones until end_reset.
    void begin_reset();
    void end_reset();
    bool is_resetting() const { return resetting_; }

    void begin_teardown() { tearing_down_ = true; }

private:
    Held hold_after(DWORD wait_result, const char* waiter);

    const Event& stop_;
    const common::Handle mutex_{CreateMutexW(nullptr, FALSE, nullptr)};
    Event resetting_event_;
    std::atomic<bool> resetting_ = false;
    std::atomic<bool> tearing_down_ = false;
};

}  // namespace helper
