#include "gui/api/account/account_timers.h"

void AccountTimers::schedule_timer(AccountTimer timer, std::chrono::seconds delay, dispatch_job handler) {
    const std::lock_guard lock(mutex_);
    const uint64_t number = ++countdowns_;
    auto expire = [weak = weak_from_this(), timer, number, handler = std::move(handler)] {
        if (const auto timers = weak.lock(); timers && timers->take_expiry(timer, number)) handler();
    };
    armed_[timer] = {number, start_timer(queue_, delay, {}, std::move(expire))};
}

void AccountTimers::cancel_timer(AccountTimer timer) {
    const std::lock_guard lock(mutex_);
    armed_.erase(timer);
}

void AccountTimers::cancel_timers() {
    const std::lock_guard lock(mutex_);
    armed_.clear();
}

bool AccountTimers::is_armed(AccountTimer timer) const {
    const std::lock_guard lock(mutex_);
    return armed_.contains(timer);
}

bool AccountTimers::take_expiry(AccountTimer timer, uint64_t number) {
    const std::lock_guard lock(mutex_);
    const auto countdown = armed_.find(timer);
    if (countdown == armed_.end() || countdown->second.number != number) return false;
    armed_.erase(countdown);
    return true;
}
