// How many request workers the service runs at once, across all its sessions, so that no number of clients can make
// it hold more threads than that; and the places kept for the session that owns the library, so that its commands,
// those that end or cancel work above all, find a worker whatever other sessions ask.
#pragma once

#include <atomic>
#include <cstddef>

#include "helper/service/pipe/in_flight.h"

namespace helper {

class WorkerCount {
public:
    // Every session together, the owner's included.
    static constexpr size_t kMaxWorkers = 64;
    // The owner's session never has more requests in flight than this, so it always finds a place.
    static constexpr size_t kOwnersWorkers = InFlightTable::kCapacity;
    // What every other session shares: one session of 32 requests in flight fills it, and however many sessions ask,
    // they take nothing from the owner.
    static constexpr size_t kSharedWorkers = kMaxWorkers - kOwnersWorkers;

    enum class Place { none, shared, owners };

    explicit WorkerCount(size_t shared = kSharedWorkers, size_t owners = kOwnersWorkers)
        : shared_(static_cast<long>(shared)), owners_(static_cast<long>(owners)) {}

    // The owner's session takes its own places first, and shared ones only while a session that owned the library
    // before still holds some of those; none when every place that the session may have is taken.
    Place take(bool owners_session) {
        if (owners_session && take_from(owners_)) return Place::owners;
        if (take_from(shared_)) return Place::shared;
        return Place::none;
    }

    // By the worker, as the last thing that it does.
    void give_back(Place place) {
        if (place == Place::shared) ++shared_;
        if (place == Place::owners) ++owners_;
    }

private:
    static bool take_from(std::atomic<long>& free) {
        for (long left = free; left > 0;) {
            if (free.compare_exchange_weak(left, left - 1)) return true;
        }
        return false;
    }

    std::atomic<long> shared_;
    std::atomic<long> owners_;
};

}  // namespace helper
