// Reading and writing one field of an object as a whole, under the lock that guards the object.
#pragma once

#include <mutex>
#include <utility>

template <typename Mutex, typename Value>
Value read_locked(Mutex& mutex, const Value& field) {
    const std::lock_guard lock(mutex);
    return field;
}

// The old value is destroyed after the lock is let go, so that its destructor may take locks of its own.
template <typename Mutex, typename Value>
void write_locked(Mutex& mutex, Value& field, Value value) {
    {
        const std::lock_guard lock(mutex);
        std::swap(field, value);
    }
}
