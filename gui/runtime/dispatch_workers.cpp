#include "gui/runtime/dispatch_workers.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "gui/runtime/dispatch_hooks.h"

namespace {

std::atomic<MainThreadRunner> run_on_main_thread;
std::atomic<ThreadCreator> create_thread;
std::atomic<ThreadDeleter> delete_thread;

// The workers that the calling thread is one of.
thread_local const void* own_workers = nullptr;

struct LiveWorkers {
    std::mutex mutex;
    std::condition_variable dropped;
    size_t count = 0;
};

LiveWorkers& live_workers() {
    static auto& workers = *new LiveWorkers;
    return workers;
}

void count_started_worker() {
    const std::lock_guard lock(live_workers().mutex);
    ++live_workers().count;
}

void join_worker(void* thread) {
    delete_thread.load()(thread);
    const std::lock_guard lock(live_workers().mutex);
    --live_workers().count;
    live_workers().dropped.notify_all();
}

}  // namespace

void set_dispatch_main_thread_callback(MainThreadRunner runner) {
    run_on_main_thread = runner;
}

void set_dispatch_thread_callbacks(ThreadCreator create, ThreadDeleter destroy) {
    create_thread = create;
    delete_thread = destroy;
}

size_t wait_for_live_workers(std::chrono::milliseconds limit) {
    LiveWorkers& workers = live_workers();
    std::unique_lock lock(workers.mutex);
    workers.dropped.wait_for(lock, limit, [&] { return workers.count == 0; });
    return workers.count;
}

void dispatch_queue::Workers::add(Job job) {
    const std::lock_guard lock(mutex_);
    // Waiting jobs count as well, or the second of a burst would sit behind the first for as long as that blocks.
    if (serving_ < width_ && busy_ + jobs_.size() >= serving_) start_worker();
    jobs_.push_back(std::move(job));
    wake_.notify_all();
}

void dispatch_queue::Workers::stop() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    while (!threads_.empty()) {  // the last jobs may have started further workers
        const std::vector<void*> threads = std::exchange(threads_, {});
        lock.unlock();
        for (void* thread : threads) join_worker(thread);
        lock.lock();
    }
}

bool dispatch_queue::Workers::is_stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
}

void dispatch_queue::Workers::retire() {
    if (own_workers != this) return stop();

    // A thread cannot join itself: it runs out the jobs here and leaves the joining to another.
    std::unique_lock lock(mutex_);
    while (!jobs_.empty()) run_next_job(lock);
    lock.unlock();
    dispatch_async(get_global_queue(), [self = shared_from_this()] { self->stop(); });
}

void dispatch_queue::Workers::start_worker() {
    if (!create_thread) throw std::runtime_error("No thread creation callback registered");
    if (!delete_thread) throw std::runtime_error("No thread deletion callback registered");
    threads_.push_back(create_thread.load()(worker_entry, this));
    ++serving_;
    count_started_worker();
}

void dispatch_queue::Workers::worker_entry(void* workers) {
    own_workers = workers;
    static_cast<Workers*>(workers)->worker_loop();
}

void dispatch_queue::Workers::worker_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) break;
        run_next_job(lock);
    }
    --serving_;
}

// The job is also destroyed without the lock, since what it captured may queue work from a destructor.
void dispatch_queue::Workers::run_next_job(std::unique_lock<std::mutex>& lock) {
    Job job = std::exchange(jobs_.front(), {});
    jobs_.pop_front();
    ++busy_;
    lock.unlock();
    run(std::exchange(job, {}));
    lock.lock();
    --busy_;
}

void dispatch_queue::Workers::run(Job job) const {
    if (is_main_) {
        if (!run_on_main_thread) std::abort();
        run_on_main_thread.load()(&job.callable);
    } else {
        job.callable();
    }
    if (job.completion) job.completion->set_value();
}
