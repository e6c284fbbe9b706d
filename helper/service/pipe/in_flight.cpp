#include "helper/service/pipe/in_flight.h"

#include <algorithm>
#include <utility>

namespace helper {

bool InFlightTable::register_request(InFlightRequest request) {
    const std::lock_guard lock(mutex_);
    if (requests_.size() + ending_ >= kCapacity ||
        std::ranges::count(requests_, request.id, &InFlightRequest::id) != 0) {
        return false;
    }
    requests_.push_back(std::move(request));
    return true;
}

void InFlightTable::unregister_request(uint32_t id) {
    const std::lock_guard lock(mutex_);
    ending_ += std::erase_if(requests_, [id](const InFlightRequest& request) { return request.id == id; });
}

void InFlightTable::worker_ended() {
    const std::lock_guard lock(mutex_);
    if (ending_ > 0) --ending_;
}

bool InFlightTable::request_is_cancelled(uint32_t id) const {
    const std::lock_guard lock(mutex_);
    const auto found = std::ranges::find(requests_, id, &InFlightRequest::id);
    return found != requests_.end() && found->cancelled;
}

std::optional<InFlightRequest> InFlightTable::cancel_in_flight(uint32_t id) {
    const std::lock_guard lock(mutex_);
    const auto found = std::ranges::find(requests_, id, &InFlightRequest::id);
    if (found == requests_.end() || std::exchange(found->cancelled, true)) return std::nullopt;
    return *found;
}

std::vector<InFlightRequest> InFlightTable::cancel_all_in_flight() {
    const std::lock_guard lock(mutex_);
    std::vector<InFlightRequest> cancelled;
    for (InFlightRequest& request : requests_) {
        if (!std::exchange(request.cancelled, true)) cancelled.push_back(request);
    }
    return cancelled;
}

std::vector<InFlightRequest> InFlightTable::snapshot_in_flight() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace helper
