#include "helper/service/dispatch/library_lock.h"

#include "helper/service/log.h"

namespace helper {

LibraryLock::Admission LibraryLock::wait_library_lock(HANDLE abandoned) {
    if (resetting_) return {.resetting = true};
    if (tearing_down_) return {};

    const DWORD woken = wait_for_any({mutex_.get(), stop_.get(), resetting_event_.get(), abandoned});
    Held held = hold_after(woken, "request");
    if (woken == WAIT_OBJECT_0 + 2 || (held && resetting_)) return {.resetting = true};
    return {std::move(held)};
}

LibraryLock::Held LibraryLock::wait_library_lock_for_reset(DWORD timeout_ms) {
    return hold_after(WaitForSingleObject(mutex_.get(), timeout_ms), "reset");
}

LibraryLock::Held LibraryLock::wait_library_lock_for_look(DWORD timeout_ms) {
    return hold_after(WaitForSingleObject(mutex_.get(), timeout_ms), "killswitch look");
}

LibraryLock::Held LibraryLock::hold_after(DWORD wait_result, const char* waiter) {
    if (wait_result == WAIT_FAILED) log("%s: waiting for library_lock failed: %lu", waiter, GetLastError());
    if (wait_result == WAIT_ABANDONED_0) log("%s: library_lock was abandoned by its previous holder", waiter);
    return wait_result == WAIT_OBJECT_0 || wait_result == WAIT_ABANDONED_0 ? Held(mutex_.get()) : Held();
}

void LibraryLock::begin_reset() {
    resetting_ = true;
    resetting_event_.set();
}

void LibraryLock::end_reset() {
    resetting_event_.clear();
    resetting_ = false;
}

}  // namespace helper
