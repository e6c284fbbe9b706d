// The one-shot timers of an account, one for each step that can wait.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "gui/runtime/dispatch_timer.h"

enum class AccountTimer { hello, message, login_retry, login, refresh, update, info, registration_url };

// Must be held by a shared pointer. Safe to use from any thread.
class AccountTimers : public std::enable_shared_from_this<AccountTimers> {
public:
    explicit AccountTimers(std::shared_ptr<dispatch_queue> queue) : queue_(std::move(queue)) {}

    // Replaces a countdown under way. A handler whose timer was cancelled or replaced does not run, even when it
    // was already queued.
    void schedule_timer(AccountTimer timer, std::chrono::seconds delay, dispatch_job handler);
    void cancel_timer(AccountTimer timer);
    void cancel_timers();
    bool is_armed(AccountTimer timer) const;

private:
    struct Countdown {
        uint64_t number;
        std::shared_ptr<dispatch_source_timer> source;
    };

    bool take_expiry(AccountTimer timer, uint64_t number);

    const std::shared_ptr<dispatch_queue> queue_;
    mutable std::mutex mutex_;
    std::map<AccountTimer, Countdown> armed_;
    uint64_t countdowns_ = 0;
};
