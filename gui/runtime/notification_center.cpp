#include "gui/runtime/notification_center.h"

#include <algorithm>
#include <string_view>

#include "common/scope_exit.h"

void NotificationCenter::add_observer(void* observer, NotificationCallback callback, const char* name) {
    const auto registration = std::make_shared<const Registration>(Registration{observer, name, std::move(callback)});
    const std::lock_guard lock(mutex_);
    if (find(observer, name) == registrations_.end()) registrations_.push_back(registration);
}

void NotificationCenter::post_notification(void* object, const char* name) {
    Delivery delivery{.thread = std::this_thread::get_id()};
    {
        const std::lock_guard lock(mutex_);
        for (const auto& registration : registrations_) {
            if (std::string_view(registration->name) == name) delivery.recipients.push_back(registration);
        }
        deliveries_.push_back(&delivery);
    }
    const common::ScopeExit end_delivery([&] {
        const std::lock_guard lock(mutex_);
        std::erase(deliveries_, &delivery);
        delivery_ended_.notify_all();
    });

    for (const auto& recipient : delivery.recipients) {
        if (std::ranges::count(delivery.removed, recipient) == 0) {
            recipient->callback({recipient->observer, object, name});
        }
    }
}

void NotificationCenter::remove_observer(void* observer, const char* name) {
    std::shared_ptr<const Registration> removed;  // outlives the lock, as its captures may use the centre
    std::unique_lock lock(mutex_);
    const auto position = find(observer, name);
    if (position == registrations_.end()) return;
    removed = *position;
    registrations_.erase(position);

    // This thread's own posts cannot be waited for, so they are told to skip the observer.
    for (Delivery* delivery : deliveries_) {
        if (delivery->thread == std::this_thread::get_id()) delivery->removed.push_back(removed);
    }
    delivery_ended_.wait(lock, [&] { return !is_delivering_elsewhere(observer); });
}

NotificationCenter::Registrations::iterator NotificationCenter::find(void* observer, const char* name) {
    return std::ranges::find_if(registrations_, [&](const auto& registration) {
        return registration->observer == observer && std::string_view(registration->name) == name;
    });
}

bool NotificationCenter::is_delivering_elsewhere(void* observer) const {
    const auto is_for_observer = [&](const auto& recipient) { return recipient->observer == observer; };
    return std::ranges::any_of(deliveries_, [&](const Delivery* delivery) {
        return delivery->thread != std::this_thread::get_id() &&
               std::ranges::any_of(delivery->recipients, is_for_observer);
    });
}

NotificationCenter& notification_center() {
    static auto& center = *new NotificationCenter;
    return center;
}

void add_observer(void* observer, NotificationCallback callback, const char* name) {
    notification_center().add_observer(observer, std::move(callback), name);
}

void post_notification(void* object, const char* name) {
    notification_center().post_notification(object, name);
}

void remove_observer(void* observer, const char* name) {
    notification_center().remove_observer(observer, name);
}

Observation::Observation(const char* name, NotificationCallback callback) : name_(name) {
    add_observer(this, std::move(callback), name_);
}

Observation::~Observation() {
    remove_observer(this, name_);
}
