// The one event loop, and owners for the events that wait in it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

struct event;
struct event_base;

namespace drovel {

// Logs why it fails. Every Event must be gone before the loop is closed.
bool open_event_loop();
void close_event_loop();

// Returns when a callback has broken the loop.
void run_event_loop();
void break_event_loop();

// Null unless the loop is open.
event_base* event_loop();

// A timer, a socket's readiness or a signal. Its action may destroy it.
class Event {
public:
    // Takes libevent's EV_ bits of what happened.
    using Action = std::function<void(short what)>;

    Event(intptr_t descriptor, short what, Action action);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    bool add();
    bool add(std::chrono::microseconds timeout);
    bool remove();
    void set_added(bool added);
    bool is_added() const;

    // Runs the action from the loop, as if `what` had happened.
    void activate(short what);

    // Has the loop serve this event before the connections.
    void make_urgent();

private:
    event* event_;
    Action action_;
};

class Timer : public Event {
public:
    enum Kind { once, repeating };

    explicit Timer(std::function<void()> action, Kind kind = once);
};

// Destroys an object once the running callback has returned, so that its callers may still look at it.
void dispose_later(std::shared_ptr<void> object);

}  // namespace drovel
