// Turns the listeners of one port on and off for the reasons that pause them, and gives the port its share of each
// turn of the loop.
#pragma once

#include <event2/listener.h>

#include <vector>

#include "proxy/base/event_loop.h"
#include "proxy/inbound/listener_pauses.h"

namespace drovel {

// libevent's listener accepts until accepting fails. Where a program stuck reconnecting connects again in about the
// time that drovel takes to accept and close, that is never, and the loop would serve nothing else. So a port takes a
// few clients a turn; then the other listeners, the datagrams, the relays and the control port have their turn, and it
// takes more in the next.
class ListenerSwitch {
public:
    using Reason = ListenerPauses::Reason;

    // A browser opens about six connections to a host at once: they are taken in one turn.
    static constexpr int kAcceptsPerTurn = 8;

    ListenerSwitch() = default;
    ListenerSwitch(const ListenerSwitch&) = delete;
    ListenerSwitch& operator=(const ListenerSwitch&) = delete;

    // Turned on and off with the others of its port from now on.
    void add(evconnlistener* listener);

    void hold(Reason reason);
    void release(Reason reason);

    // A client was taken on one of the listeners.
    void accepted();

private:
    void apply(bool took_clients);
    void next_turn();

    std::vector<evconnlistener*> listeners_;
    ListenerPauses pauses_;
    int accepted_this_turn_ = 0;
    // Due at once, so it runs in the next turn, after the events that the turn found ready.
    Timer next_turn_{[this] { next_turn(); }};
};

}  // namespace drovel
