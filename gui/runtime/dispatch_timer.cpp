#include "gui/runtime/dispatch_timer.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "gui/runtime/host.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr milliseconds kTimerStep{50};

// Keeps deadlines far from overflow whatever delay a caller computed.
constexpr milliseconds kLongestCountdown = std::chrono::hours(24 * 365 * 100);

// Arming, cancelling and firing all happen under one mutex, so an expiry can never act on a later arming, and a
// timer leaves this table before it is destroyed.
struct ArmedTimers {
    using Expiry = std::pair<nanoseconds, uint64_t>;  // the deadline, then the order of arming

    void arm(dispatch_source_timer* timer, milliseconds countdown) {
        expiries[timer] = {now() + std::clamp(countdown, milliseconds{}, kLongestCountdown), ++armings};
    }

    std::vector<dispatch_source_timer*> due() const {
        const nanoseconds present = now();
        std::vector<dispatch_source_timer*> timers;
        for (const auto& [timer, expiry] : expiries) {
            if (expiry.first <= present) timers.push_back(timer);
        }
        std::ranges::sort(timers, {}, [this](dispatch_source_timer* timer) { return expiries.at(timer); });
        return timers;
    }

    nanoseconds now() const { return host::awake_time() + advanced; }

    std::mutex mutex;
    std::map<dispatch_source_timer*, Expiry> expiries;
    uint64_t armings = 0;
    nanoseconds advanced{};
    bool loop_started = false;
};

ArmedTimers& armed_timers() {
    static auto& timers = *new ArmedTimers;
    return timers;
}

void timer_loop() {
    while (!get_timer_queue().is_stopping()) {
        expire_due_timers();
        std::this_thread::sleep_for(kTimerStep);
    }
}

}  // namespace

void dispatch_source::set_event_handler(dispatch_job handler) {
    const std::lock_guard lock(handler_mutex_);
    handler_.swap(handler);
}

std::shared_ptr<dispatch_queue> dispatch_source::fire() {
    std::shared_ptr<dispatch_queue> queue = target_.lock();
    const std::lock_guard lock(handler_mutex_);
    if (queue && handler_) dispatch_async(*queue, handler_);
    return queue;
}

dispatch_source_timer::~dispatch_source_timer() {
    cancel();
}

void dispatch_source_timer::set_timer(milliseconds countdown, milliseconds repeat) {
    const std::lock_guard lock(armed_timers().mutex);
    countdown_ = countdown;
    repeat_ = repeat;
}

void dispatch_source_timer::resume() {
    ArmedTimers& armed = armed_timers();
    const std::lock_guard lock(armed.mutex);
    if (!countdown_) return;
    if (!armed.loop_started) {
        dispatch_async(get_timer_queue(), timer_loop);
        armed.loop_started = true;
    }
    cancelled_ = false;
    armed.arm(this, *countdown_);
}

bool dispatch_source_timer::cancel() {
    const std::lock_guard lock(armed_timers().mutex);
    cancelled_ = true;
    return armed_timers().expiries.erase(this) != 0;
}

std::shared_ptr<dispatch_source_timer> start_timer(const std::shared_ptr<dispatch_queue>& target,
                                                   milliseconds countdown, milliseconds repeat, dispatch_job handler) {
    auto timer = std::make_shared<dispatch_source_timer>(target);
    timer->set_timer(countdown, repeat);
    timer->set_event_handler(std::move(handler));
    timer->resume();
    return timer;
}

void advance_timers(milliseconds elapsed) {
    const std::lock_guard lock(armed_timers().mutex);
    armed_timers().advanced += elapsed;
}

size_t expire_due_timers() {
    // Released after the lock: the last owner of a queue waits for its jobs, and those may use timers.
    std::vector<std::shared_ptr<dispatch_queue>> targets;

    ArmedTimers& armed = armed_timers();
    const std::lock_guard lock(armed.mutex);
    for (dispatch_source_timer* timer : armed.due()) {
        const bool repeats = timer->repeat_ > milliseconds{};
        timer->cancelled_ = !repeats;  // before the handler can look
        if (targets.emplace_back(timer->fire()) && repeats) {
            armed.arm(timer, timer->repeat_);
        } else {
            timer->cancelled_ = true;
            armed.expiries.erase(timer);
        }
    }
    return targets.size();
}
