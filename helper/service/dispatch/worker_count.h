// How many request workers the service runs at once, across all its sessions, so that no number of clients can make
// it hold more threads than that.
#pragma once

#include <atomic>
#include <cstddef>

namespace helper {

class WorkerCount {
public:
    // The sessions' own bound is 32 requests each: two such sessions fit, and the GUI asks far fewer at once.
    static constexpr size_t kMaxWorkers = 64;

    explicit WorkerCount(size_t places = kMaxWorkers) : free_(static_cast<long>(places)) {}

    // False when every place is taken.
    bool take() {
        for (long free = free_; free > 0;) {
            if (free_.compare_exchange_weak(free, free - 1)) return true;
        }
        return false;
    }

    // By the worker, as the last thing that it does.
    void give_back() { ++free_; }

private:
    std::atomic<long> free_;
};

}  // namespace helper
