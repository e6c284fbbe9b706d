#include "helper/service/pipe/output_queue.h"

namespace helper {

OutputQueue::Outcome OutputQueue::push(ipc::FrameKind kind, ipc::Bytes frame) {
    const std::lock_guard lock(mutex_);
    if (closed_) return Outcome::closed;
    if (kind == ipc::FrameKind::event && queued_bytes_ > kBacklogLimit) {
        return ++dropped_events_ == 1 ? Outcome::first_drop : Outcome::dropped;
    }
    queued_bytes_ += frame.size();
    frames_.push_back(std::move(frame));
    changed_.notify_all();
    return Outcome::queued;
}

std::optional<ipc::Bytes> OutputQueue::take() {
    std::unique_lock lock(mutex_);
    writer_busy_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return closed_ || !frames_.empty(); });
    if (closed_) return std::nullopt;

    ipc::Bytes frame = std::move(frames_.front());
    frames_.pop_front();
    queued_bytes_ -= frame.size();
    writer_busy_ = true;
    changed_.notify_all();
    return frame;
}

void OutputQueue::close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool OutputQueue::wait_for_room(std::optional<std::chrono::milliseconds> limit) {
    std::unique_lock lock(mutex_);
    const auto room = [this] { return closed_ || queued_bytes_ <= kBacklogLimit; };
    if (limit) return changed_.wait_for(lock, *limit, room);
    changed_.wait(lock, room);
    return true;
}

bool OutputQueue::wait_drained(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const auto drained = [this] { return frames_.empty() && !writer_busy_; };
    changed_.wait_for(lock, limit, [&] { return closed_ || drained(); });
    return drained();
}

uint32_t OutputQueue::dropped_events() const {
    const std::lock_guard lock(mutex_);
    return dropped_events_;
}

}  // namespace helper
