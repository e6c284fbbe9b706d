// A reading of the computer that a thread of its own takes, so that the session's loop waits for it only a moment.
//
// IP Helper answers a table only once it has found every socket's owner, which can take seconds when thousands of
// sockets are open, and the other calls of the process wait behind such a table. The loop then goes on with the
// newest reading there is and gets a fresher one on a later tick.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace trace {

template <typename Value>
class timely_reading {
public:
    using reader = std::function<Value()>;

    // The first reading is waited for longer, so that a session does not begin without one. Throws
    // std::system_error when the thread cannot start.
    timely_reading(reader read, std::chrono::milliseconds patience, std::chrono::milliseconds first_patience)
        : read_(std::move(read)),
          patience_(patience),
          first_patience_(first_patience),
          thread_([this] { keep_reading(); }) {}

    // Waits for a reading under way.
    ~timely_reading() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    timely_reading(const timely_reading&) = delete;
    timely_reading& operator=(const timely_reading&) = delete;

    // Asks for a fresh reading and waits for it at most the patience; else the newest one (a default before the first).
    // A reading that threw throws here, on the asker's thread.
    Value get() {
        std::unique_lock lock(mutex_);
        const uint64_t ticket = ++asked_;
        changed_.notify_all();
        changed_.wait_for(lock, answered_ > 0 ? patience_ : first_patience_, [&] { return answered_ >= ticket; });
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return latest_;
    }

private:
    void keep_reading() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || asked_ > answered_; });
            if (stopping_) return;
            const uint64_t ticket = asked_;  // later requests until now are answered by this reading too
            lock.unlock();
            std::exception_ptr failure;
            Value value{};
            try {
                value = read_();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                failure_ = failure;
            } else {
                latest_ = std::move(value);
            }
            answered_ = ticket;
            changed_.notify_all();
        }
    }

    const reader read_;
    const std::chrono::milliseconds patience_;
    const std::chrono::milliseconds first_patience_;

    std::mutex mutex_;  // guards the rest
    std::condition_variable changed_;
    uint64_t asked_ = 0;
    uint64_t answered_ = 0;
    bool stopping_ = false;
    Value latest_{};
    std::exception_ptr failure_;

    std::thread thread_;  // last, so that it starts when the rest is there
};

}  // namespace trace
