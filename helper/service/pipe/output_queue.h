// The frames that wait for a session's writer, so that no producer ever waits for a slow client.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "ipc/frame.h"

namespace helper {

class OutputQueue {
public:
    // Beyond this backlog events are dropped and no more requests are read. Replies are always kept.
    static constexpr size_t kBacklogLimit = 1024 * 1024;

    enum class Outcome { queued, closed, first_drop, dropped };

    Outcome push(ipc::FrameKind kind, ipc::Bytes frame);

    // For the writer, which counts as busy until its next call. Nothing once the queue is closed.
    std::optional<ipc::Bytes> take();

    // What is still queued is never written.
    void close();

    // Whether the backlog came within its limit, or the queue closed, before `limit` (without one, it waits so).
    bool wait_for_room(std::optional<std::chrono::milliseconds> limit);

    // Whether everything has been written when the wait ends.
    bool wait_drained(std::chrono::milliseconds limit);

    uint32_t dropped_events() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ipc::Bytes> frames_;
    size_t queued_bytes_ = 0;
    uint32_t dropped_events_ = 0;
    bool writer_busy_ = false;
    bool closed_ = false;
};

}  // namespace helper
