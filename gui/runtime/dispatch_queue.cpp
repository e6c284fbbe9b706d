#include "gui/runtime/dispatch_queue.h"

#include <cstdio>
#include <set>

#include "gui/runtime/dispatch_hooks.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/dispatch_workers.h"
#include "gui/runtime/host.h"

namespace {

constexpr size_t kBackgroundWidth = 16;

struct LiveQueues {
    std::mutex mutex;
    std::set<const dispatch_queue*> queues;
};

// Like all process-wide state of the queues, never destroyed: workers run until the process ends.
LiveQueues& live_queues() {
    static auto& live = *new LiveQueues;
    return live;
}

std::string live_queue_labels() {
    const std::lock_guard lock(live_queues().mutex);
    std::string labels;
    for (const dispatch_queue* queue : live_queues().queues) labels += " '" + queue->label() + "'";
    return labels;
}

}  // namespace

dispatch_queue::dispatch_queue(std::string label, size_t width, bool is_main)
    : label_(std::move(label)), workers_(std::make_shared<Workers>(width, is_main)) {
    const std::lock_guard lock(live_queues().mutex);
    live_queues().queues.insert(this);
}

dispatch_queue::~dispatch_queue() {
    {
        const std::lock_guard lock(live_queues().mutex);
        live_queues().queues.erase(this);
    }
    workers_->retire();
}

void dispatch_queue::dispatch_after(std::chrono::milliseconds delay, dispatch_job job) {
    const auto timer = std::make_shared<dispatch_source_timer>(shared_from_this());
    timer->set_timer(delay);
    timer->set_event_handler([this, fired = timer.get(), delayed = std::move(job)] {
        release_timer(fired);  // first, because the job may destroy the queue
        delayed();
    });
    {
        const std::lock_guard lock(timers_mutex_);
        owned_timers_.emplace(timer.get(), timer);
    }
    timer->resume();
}

void dispatch_queue::release_timer(const dispatch_source_timer* timer) {
    std::unique_lock lock(timers_mutex_);
    const auto released = owned_timers_.extract(timer);
    lock.unlock();  // before the timer and its handler's captures are destroyed
}

void dispatch_queue::stop() {
    workers_->stop();
}

bool dispatch_queue::is_stopping() const {
    return workers_->is_stopping();
}

std::shared_ptr<dispatch_queue> make_dispatch_queue(std::string label, size_t width) {
    return std::make_shared<dispatch_queue>(std::move(label), width);
}

void dispatch_async(dispatch_queue& queue, dispatch_job job) {
    queue.workers_->add({std::move(job), std::nullopt});
}

void dispatch_sync(dispatch_queue& queue, dispatch_job job) {
    std::promise<void> completion;
    const std::future<void> done = completion.get_future();
    queue.workers_->add({std::move(job), std::move(completion)});
    done.wait();
}

std::shared_ptr<dispatch_queue> get_main_queue_shared() {
    static const auto& queue = *new auto(std::make_shared<dispatch_queue>("main thread", 1, true));
    return queue;
}

std::shared_ptr<dispatch_queue> get_global_queue_shared() {
    static const auto& queue = *new auto(make_dispatch_queue("background jobs", kBackgroundWidth));
    return queue;
}

dispatch_queue& get_main_queue() {
    return *get_main_queue_shared();
}

dispatch_queue& get_global_queue() {
    return *get_global_queue_shared();
}

dispatch_queue& get_timer_queue() {
    static auto& queue = *new dispatch_queue("timer queue", 1);
    return queue;
}

void dispatch_exit_report(std::chrono::milliseconds patience) {
    get_timer_queue().stop();
    get_global_queue().stop();
    get_main_queue().stop();

    const size_t workers = wait_for_live_workers(patience);
    if (workers == 0) return;
    const std::string line = "dispatch: " + std::to_string(workers) +
                             " worker thread(s) still alive at exit; queues still owned:" + live_queue_labels() + "\n";
    std::fputs(line.c_str(), stderr);
    host::alert_debugger(line);
}
