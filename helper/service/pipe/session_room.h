// How many session records may be alive at once: those in the table, those that are closing, and those that only a
// request worker still holds. A program that connects in a loop would otherwise pile up closing sessions, each with
// its threads and buffers, faster than they end.
#pragma once

#include "helper/service/event.h"

namespace helper {

// A count of places, taken before a pipe instance is made for a client and given back when the record of its session
// ends, or when no client came.
class SessionRoom {
public:
    explicit SessionRoom(long places) : places_(CreateSemaphoreW(nullptr, places, places, nullptr)) {}

    explicit operator bool() const { return static_cast<bool>(places_); }

    // Waits for a place; false once `stop` is set.
    bool take(const Event& stop) const { return wait_for_any({stop.get(), places_.get()}) == WAIT_OBJECT_0 + 1; }

    void give_back() const { ReleaseSemaphore(places_.get(), 1, nullptr); }

private:
    common::Handle places_;
};

}  // namespace helper
