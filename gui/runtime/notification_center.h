// Named notifications, delivered on the posting thread to whoever observes the name.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/runtime/notification_names.h"

struct Notification {
    void* observer;    // as registered
    void* object;      // what the poster passed; may be null
    const char* name;  // of static lifetime; compare by its characters
};

// Runs with no lock of the centre held, so it may add, post and remove. It must not throw.
using NotificationCallback = std::function<void(Notification)>;

class NotificationCenter {
public:
    // A second registration of one observer for one name is ignored.
    void add_observer(void* observer, NotificationCallback callback, const char* name);

    // Calls the name's observers in the order of their registration.
    void post_notification(void* object, const char* name);

    // Waits until no other thread delivers to the observer: hold no lock that its callbacks take.
    void remove_observer(void* observer, const char* name);

private:
    struct Registration {
        void* observer;
        const char* name;
        NotificationCallback callback;
    };
    using Registrations = std::vector<std::shared_ptr<const Registration>>;

    // A post in progress.
    struct Delivery {
        std::thread::id thread;
        Registrations recipients;
        Registrations removed;  // by its own callbacks; only its own thread touches this
    };

    Registrations::iterator find(void* observer, const char* name);
    bool is_delivering_elsewhere(void* observer) const;

    std::mutex mutex_;
    std::condition_variable delivery_ended_;
    Registrations registrations_;
    std::vector<Delivery*> deliveries_;
};

// The process-wide centre: made on first use, never destroyed. The functions below work on it.
NotificationCenter& notification_center();

void add_observer(void* observer, NotificationCallback callback, const char* name);
void post_notification(void* object, const char* name);
void remove_observer(void* observer, const char* name);

// Observes one name for as long as it lives. Declare it after the members that its callback uses.
class Observation {
public:
    Observation(const char* name, NotificationCallback callback);
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

private:
    const char* name_;
};
