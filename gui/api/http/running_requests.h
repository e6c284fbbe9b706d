// The process-wide list that keeps HTTP requests alive until they have ended.
#pragma once

#include <memory>
#include <mutex>
#include <set>

class HTTPRequest;

class RunningRequests {
public:
    using Requests = std::set<std::shared_ptr<HTTPRequest>>;

    void add(std::shared_ptr<HTTPRequest> request) {
        const std::lock_guard lock(mutex_);
        requests_.insert(std::move(request));
    }

    void erase(const std::shared_ptr<HTTPRequest>& request) {
        const std::lock_guard lock(mutex_);
        requests_.erase(request);
    }

    Requests snapshot() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    Requests requests_;
};

inline RunningRequests& running_requests() {
    static auto* const requests = new RunningRequests;  // never destroyed: workers may outlive main
    return *requests;
}
