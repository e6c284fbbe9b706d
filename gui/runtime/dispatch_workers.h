// The inside of a dispatch queue: its jobs and the threads that run them.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <optional>
#include <vector>

#include "gui/runtime/dispatch_queue.h"

// Lives until its threads are joined, which is later than its queue when a job destroys that.
class dispatch_queue::Workers : public std::enable_shared_from_this<Workers> {
public:
    struct Job {
        dispatch_job callable;
        std::optional<std::promise<void>> completion;
    };

    Workers(size_t width, bool is_main) : width_(width), is_main_(is_main) {}

    void add(Job job);
    void stop();
    bool is_stopping();

    // Like stop, but also works on one of the workers.
    void retire();

private:
    static void worker_entry(void* workers);

    void start_worker();
    void worker_loop();
    void run_next_job(std::unique_lock<std::mutex>& lock);
    void run(Job job) const;

    const size_t width_;
    const bool is_main_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<void*> threads_;  // not joined yet
    size_t serving_ = 0;          // those of them that have not ended
    size_t busy_ = 0;
    bool stopping_ = false;
};

// Waits for all queues' workers to be joined; returns how many remain.
size_t wait_for_live_workers(std::chrono::milliseconds limit);
