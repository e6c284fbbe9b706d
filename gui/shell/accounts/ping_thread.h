// The thread of the server pings and the event that stops it, so that a quit never waits on a stop token.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/handle.h"

// Its thread, and the event that tells it to stop. We keep clear of a stop token: a wait on one registers a
// std::stop_callback, whose destructor waits while the stopping thread runs the callback. A quit hung for good with the
// ping thread in that destructor and the main thread joining it. The C++ library of our MinGW toolchain has no futex
// to wait on there; that its wait missed the wake-up is our reading of the hang, not a proven cause. A kernel event
// leaves no such doubt.
class PingThread {
public:
    using Clock = std::chrono::steady_clock;

    ~PingThread() { stop(); }

    // False, with GetLastError telling why, when the event cannot be had: no thread then runs, since it could be
    // neither paced nor stopped. While a thread runs this does nothing.
    bool start(void (*body)(const PingThread&)) {
        if (thread_.joinable()) return true;
        stop_event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stop_event_) return false;
        thread_ = std::thread([this, body] { body(*this); });
        return true;
    }

    void ask_to_stop() const {
        if (stop_event_) SetEvent(stop_event_.get());
    }

    void stop() {
        ask_to_stop();
        if (thread_.joinable()) thread_.join();
    }

    // False when the thread is to stop. A timed wait may end a little before its time-out, so it goes round until the
    // time has come: pings never start closer together than their spacing.
    bool sleep_until(Clock::time_point time) const {
        for (;;) {
            const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(time - Clock::now()),
                                       std::chrono::milliseconds(0));
            if (WaitForSingleObject(stop_event_.get(), static_cast<DWORD>(left.count())) != WAIT_TIMEOUT) return false;
            if (left.count() == 0 || Clock::now() >= time) return true;
        }
    }

private:
    common::Handle stop_event_;
    std::thread thread_;
};
