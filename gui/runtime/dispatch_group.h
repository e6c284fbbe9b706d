// Counters that let a caller wait for work that runs on the queues.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "gui/runtime/dispatch_queue.h"

// Counts members. Leaving too often, or destroying a group that has members, ends the process.
class dispatch_group : public std::enable_shared_from_this<dispatch_group> {
public:
    ~dispatch_group();

    void enter();
    void leave();

    void wait();
    bool wait_for(std::chrono::milliseconds limit);  // false when members remain

    // Runs the job on the queue as a member. The group must be held by a shared pointer.
    void dispatch_async(dispatch_queue& queue, dispatch_job job);

private:
    std::mutex mutex_;
    std::condition_variable member_left_;
    int members_ = 0;
};

std::shared_ptr<dispatch_group> make_dispatch_group();

// Counts its own live copies. A component keeps the original, captures a copy in every job it queues, and waits
// before it releases what the jobs use.
class background_task {
public:
    background_task();
    background_task(const background_task& other);
    background_task& operator=(const background_task& other);
    ~background_task();

    // Returns when no copy is left.
    void wait() const;

private:
    std::shared_ptr<dispatch_group> counter_;
    bool is_owner_;
};
