// Named queues of jobs served by worker threads: all asynchronous work of the GUI runs on one of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class dispatch_source_timer;

// A job must not let an exception escape: that ends the process.
using dispatch_job = std::function<void()>;

class dispatch_queue : public std::enable_shared_from_this<dispatch_queue> {
public:
    // At most `width` jobs run at once; width 1 makes a serial queue. Workers are started on demand.
    dispatch_queue(std::string label, size_t width, bool is_main = false);
    dispatch_queue(const dispatch_queue&) = delete;
    dispatch_queue& operator=(const dispatch_queue&) = delete;

    // Runs out the queued jobs; delayed ones that are not due yet are dropped. Safe in the queue's own jobs too.
    ~dispatch_queue();

    const std::string& label() const { return label_; }

    // Cannot be cancelled. The queue must be held by a shared pointer.
    void dispatch_after(std::chrono::milliseconds delay, dispatch_job job);

    // Runs out the queued jobs and joins the workers, so it must not be called from one. Later jobs still run.
    void stop();
    bool is_stopping() const;

private:
    class Workers;

    friend void dispatch_async(dispatch_queue& queue, dispatch_job job);
    friend void dispatch_sync(dispatch_queue& queue, dispatch_job job);

    void release_timer(const dispatch_source_timer* timer);

    const std::string label_;
    const std::shared_ptr<Workers> workers_;
    std::mutex timers_mutex_;
    std::map<const dispatch_source_timer*, std::shared_ptr<dispatch_source_timer>> owned_timers_;
};

std::shared_ptr<dispatch_queue> make_dispatch_queue(std::string label, size_t width = 1);

void dispatch_async(dispatch_queue& queue, dispatch_job job);

// Returns when the job has run. Never call it from the same serial queue, or for the main queue on the main thread.
void dispatch_sync(dispatch_queue& queue, dispatch_job job);

// The process-wide queues; they are never destroyed.
dispatch_queue& get_main_queue();    // "main thread": its jobs may touch windows
dispatch_queue& get_global_queue();  // "background jobs", width 16
dispatch_queue& get_timer_queue();   // runs the timer loop and nothing else
std::shared_ptr<dispatch_queue> get_main_queue_shared();
std::shared_ptr<dispatch_queue> get_global_queue_shared();
