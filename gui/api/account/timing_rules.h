// How long an account waits before its next login or update, and what kind of failure it has met.
#pragma once

#include <chrono>
#include <cstdint>

#include "gui/api/error.h"

// The server asks the client to wait.
bool is_hold_off(const Error& error);

// Trying again cannot help: this version is refused, or there are too many logins.
bool is_final(const Error& error);

// Another of the provider's API hosts may do better.
bool is_api_failure(const Error& error);

// In these, `server_interval` is the update interval that the server named, or zero.
std::chrono::seconds regular_interval(std::chrono::seconds server_interval);
std::chrono::seconds login_hold_off(const Error& error);
std::chrono::seconds update_hold_off(const Error& error, std::chrono::seconds server_interval);

// Lengthens the waits while failures follow each other. No wait is shorter than the `requested` one.
class RetrySchedule {
public:
    void set_last_fetch_succeeded(bool succeeded) { last_fetch_succeeded_ = succeeded; }
    bool last_fetch_succeeded() const { return last_fetch_succeeded_; }

    std::chrono::seconds login_retry_delay(std::chrono::seconds requested) const;
    std::chrono::seconds update_interval(std::chrono::seconds server_interval, std::chrono::seconds requested) const;

    // Call when the wait is armed.
    void count_login_retry() { ++consecutive_failures_; }
    void count_update() { consecutive_failures_ = last_fetch_succeeded_ ? 0 : consecutive_failures_ + 1; }

private:
    std::chrono::seconds back_off() const;

    int64_t consecutive_failures_ = 0;
    bool last_fetch_succeeded_ = false;
};
