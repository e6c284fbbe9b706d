#include "gui/runtime/dispatch_group.h"

#include <cstdio>
#include <cstdlib>

#include "common/scope_exit.h"

namespace {

[[noreturn]] void abort_for_misuse(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    std::abort();
}

}  // namespace

dispatch_group::~dispatch_group() {
    if (members_ > 0) abort_for_misuse("There are still " + std::to_string(members_) + " group members");
}

void dispatch_group::enter() {
    const std::lock_guard lock(mutex_);
    ++members_;
}

void dispatch_group::leave() {
    const std::lock_guard lock(mutex_);
    if (--members_ < 0) abort_for_misuse("Too many group members left the group\n");
    member_left_.notify_all();
}

void dispatch_group::wait() {
    std::unique_lock lock(mutex_);
    member_left_.wait(lock, [this] { return members_ <= 0; });
}

bool dispatch_group::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return member_left_.wait_for(lock, limit, [this] { return members_ <= 0; });
}

void dispatch_group::dispatch_async(dispatch_queue& queue, dispatch_job job) {
    auto self = shared_from_this();  // the job keeps the group alive, so its owner may go first
    enter();
    common::ScopeExit leave_if_not_queued([this] { leave(); });
    ::dispatch_async(queue, [group = std::move(self), member = std::move(job)] {
        member();
        group->leave();
    });
    leave_if_not_queued.dismiss();
}

std::shared_ptr<dispatch_group> make_dispatch_group() {
    return std::make_shared<dispatch_group>();
}

background_task::background_task() : counter_(make_dispatch_group()), is_owner_(true) {}

background_task::background_task(const background_task& other) : counter_(other.counter_), is_owner_(false) {
    counter_->enter();
}

background_task& background_task::operator=(const background_task& other) {
    if (this == &other) return *this;
    other.counter_->enter();
    if (!is_owner_) counter_->leave();
    counter_ = other.counter_;
    is_owner_ = false;
    return *this;
}

background_task::~background_task() {
    if (!is_owner_) counter_->leave();
}

void background_task::wait() const {
    counter_->wait();
}
