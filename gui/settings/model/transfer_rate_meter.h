// A connection's byte totals, carried across restarts of its engine.
#pragma once

#include <cstdint>
#include <mutex>

class TransferRateMeter {
public:
    // `count` is what the engine has counted since it started.
    void add_received(uint64_t count);
    void add_sent(uint64_t count);

    void reset();
    // Makes the totals so far the base to which the counts of a restarted engine are added. They read as zero
    // until its first sample.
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
