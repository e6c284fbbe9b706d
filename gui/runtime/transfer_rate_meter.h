// A connection's byte totals, which carry on across restarts of its engine. Any thread may use it.
#pragma once

#include <cstdint>
#include <mutex>

class TransferRateMeter {
public:
    // `count` is the engine's own total since it started.
    void add_received(uint64_t count);
    void add_sent(uint64_t count);

    void reset();

    // The engine restarts: its next counts add to the present totals, which read zero until then.
    void rebase();

    uint64_t bytes_received() const;
    uint64_t bytes_sent() const;

private:
    struct Side {
        uint64_t base = 0;
        uint64_t total = 0;
    };

    mutable std::mutex mutex_;
    Side received_;
    Side sent_;
};
