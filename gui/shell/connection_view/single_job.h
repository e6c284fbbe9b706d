// Jobs of the main queue that do not pile up, however long an open box holds that queue.
#pragma once

#include <atomic>

#include "gui/runtime/dispatch_queue.h"

// Of static lifetime. Any thread may post.
class SingleJob {
public:
    // For bringing something up to date: dropped while an earlier one still waits, which will do as well.
    void post_unless_waiting(dispatch_job job) {
        if (taken_.exchange(true)) return;
        dispatch_async(get_main_queue(), [this, job = std::move(job)] {
            taken_ = false;
            job();
        });
    }

    // For a dialog: dropped until the earlier one has ended.
    void post_unless_showing(dispatch_job job) {
        if (taken_.exchange(true)) return;
        dispatch_async(get_main_queue(), [this, job = std::move(job)] {
            job();
            taken_ = false;
        });
    }

private:
    std::atomic<bool> taken_ = false;
};
