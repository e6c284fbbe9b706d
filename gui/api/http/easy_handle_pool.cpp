#include "gui/api/http/easy_handle_pool.h"

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/error_report.h"

namespace {

constexpr size_t kHandlesKept = 2;
constexpr std::chrono::seconds kQuietTime{10};

}  // namespace

EasyHandlePool& EasyHandlePool::instance() {
    static auto* const pool = new EasyHandlePool;
    return *pool;
}

EasyHandlePool::EasyHandlePool() : reaper_(std::make_shared<dispatch_source_timer>(get_global_queue_shared())) {
    curl_global_init(CURL_GLOBAL_ALL);
    reaper_->set_timer(kQuietTime);
    reaper_->set_event_handler([this] { trim_to(kHandlesKept); });
}

CURL* EasyHandlePool::acquire() {
    if (const std::lock_guard lock(mutex_); !idle_.empty()) {
        CURL* handle = idle_.back().release();
        idle_.pop_back();
        return handle;
    }
    CURL* handle = curl_easy_init();
    if (!handle) fatal_error_exit(L"Fatal error", L"%s\n\nCode V34A53", L"Unable to initialise CURL object");
    return handle;
}

void EasyHandlePool::release(CURL* handle) {
    curl_easy_reset(handle);  // its options point into the transfer that has ended
    const std::lock_guard lock(mutex_);
    idle_.emplace_back(handle);
    if (reaper_ && idle_.size() > kHandlesKept) reaper_->resume();
}

void EasyHandlePool::stop() {
    trim_to(0);
    const std::lock_guard lock(mutex_);
    reaper_.reset();
}

void EasyHandlePool::trim_to(size_t count) {
    const std::lock_guard lock(mutex_);
    while (idle_.size() > count) idle_.pop_front();
}
