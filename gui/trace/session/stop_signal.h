// Tells a session's threads to end, and wakes those that wait.
#pragma once

#include <chrono>
#include <system_error>

#include "common/handle.h"

namespace trace {

// A Windows event, because its waits do not depend on the wall clock.
class stop_signal {
public:
    stop_signal() {
        if (!event_) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    }

    void raise() const { SetEvent(event_.get()); }

    // True as soon as it is raised; false when the time has passed.
    bool wait(std::chrono::milliseconds limit) const {
        return WaitForSingleObject(event_.get(), limit.count() > 0 ? static_cast<DWORD>(limit.count()) : 0) !=
               WAIT_TIMEOUT;
    }

    bool is_raised() const { return wait({}); }

private:
    const common::Handle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

}  // namespace trace
