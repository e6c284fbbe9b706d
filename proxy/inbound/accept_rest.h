// What a listener does when the system has no socket or memory left for a waiting client: the client still waits, so
// libevent would call the listener again at once, and a busy loop would write a line for every failed accept.
#pragma once

#include <event2/listener.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "proxy/base/event_loop.h"
#include "proxy/inbound/exhaustion_episodes.h"
#include "proxy/inbound/listener_switch.h"

namespace drovel {

// The listeners of one port, which rest together on the errors of exhaustion, since what the system lacks it lacks
// for the whole process. Other accept errors are lines about peers, who cause them by ending connections early.
class AcceptRest {
public:
    // Short enough that a freed socket serves the next client well within a second; long enough to cost nothing.
    static constexpr std::chrono::milliseconds kRest{250};

    // `name` is what the lines call the listener, such as "listener for service 'proxy'". A rest pauses `listeners`.
    AcceptRest(std::string name, ListenerSwitch& listeners) : name_(std::move(name)), switch_(listeners) {}
    AcceptRest(const AcceptRest&) = delete;
    AcceptRest& operator=(const AcceptRest&) = delete;
    ~AcceptRest();

    // Takes the listener's error callback, for as long as this lives.
    void watch(evconnlistener* listener);

    // A client was taken on one of the listeners.
    void accepted();

private:
    void on_error();
    void wake();

    std::string name_;
    ListenerSwitch& switch_;
    std::vector<evconnlistener*> listeners_;
    ExhaustionEpisodes episodes_;
    Timer rest_{[this] { wake(); }};
};

}  // namespace drovel
