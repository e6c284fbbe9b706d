// Timers that queue a handler on a target queue, once or repeatedly. Time spent asleep does not count.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "gui/runtime/dispatch_queue.h"

// Something that delivers a handler to a queue each time it fires.
class dispatch_source {
public:
    dispatch_source(const dispatch_source&) = delete;
    dispatch_source& operator=(const dispatch_source&) = delete;
    virtual ~dispatch_source() = default;

    void set_event_handler(dispatch_job handler);
    bool is_cancelled() const { return cancelled_; }

    virtual void resume() = 0;
    virtual bool cancel() = 0;

protected:
    explicit dispatch_source(const std::shared_ptr<dispatch_queue>& target) : target_(target) {}

    // Queues a copy of the handler and returns the queue that took it, or null when that is gone.
    std::shared_ptr<dispatch_queue> fire();

    std::atomic<bool> cancelled_ = false;

private:
    const std::weak_ptr<dispatch_queue> target_;
    std::mutex handler_mutex_;
    dispatch_job handler_;
};

// Fires never early and up to about 50 ms late. Any thread may use it; destroying it cancels it.
class dispatch_source_timer final : public dispatch_source {
public:
    explicit dispatch_source_timer(const std::shared_ptr<dispatch_queue>& target) : dispatch_source(target) {}
    ~dispatch_source_timer() override;

    // A `repeat` of zero makes a one-shot timer. Takes effect at the next resume.
    void set_timer(std::chrono::milliseconds countdown, std::chrono::milliseconds repeat = {});

    // Starts the countdown afresh; a timer that was never set stays idle.
    void resume() override;

    // True when the timer was armed: a one-shot timer's handler then never runs, and otherwise it is already
    // queued. Nothing is queued after this returns, but a handler that is queued still runs.
    bool cancel() override;

private:
    friend size_t expire_due_timers();

    std::optional<std::chrono::milliseconds> countdown_;  // both guarded by the mutex of the armed timers
    std::chrono::milliseconds repeat_{};
};

// A timer that is set up and running.
std::shared_ptr<dispatch_source_timer> start_timer(const std::shared_ptr<dispatch_queue>& target,
                                                   std::chrono::milliseconds countdown,
                                                   std::chrono::milliseconds repeat, dispatch_job handler);

// Brings every armed timer closer to its expiry, as if that much time had passed.
void advance_timers(std::chrono::milliseconds elapsed);

// One pass of the timer loop: fires the timers that are due, the earliest first, and returns their number.
size_t expire_due_timers();
