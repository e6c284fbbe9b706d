#include "proxy/inbound/listener_switch.h"

namespace drovel {

void ListenerSwitch::add(evconnlistener* listener) {
    listeners_.push_back(listener);
    if (!pauses_.takes_clients()) evconnlistener_disable(listener);
}

void ListenerSwitch::hold(Reason reason) {
    const bool took_clients = pauses_.takes_clients();
    pauses_.hold(reason);
    apply(took_clients);
}

void ListenerSwitch::release(Reason reason) {
    const bool took_clients = pauses_.takes_clients();
    pauses_.release(reason);
    apply(took_clients);
}

// Disabling a listener also ends libevent's loop of accepts once the running callback returns.
void ListenerSwitch::accepted() {
    if (!next_turn_.is_added()) next_turn_.add(std::chrono::microseconds::zero());
    if (++accepted_this_turn_ >= kAcceptsPerTurn) hold(Reason::turn);
}

void ListenerSwitch::apply(bool took_clients) {
    if (pauses_.takes_clients() == took_clients) return;
    for (evconnlistener* listener : listeners_) {
        pauses_.takes_clients() ? evconnlistener_enable(listener) : evconnlistener_disable(listener);
    }
}

void ListenerSwitch::next_turn() {
    accepted_this_turn_ = 0;
    release(Reason::turn);
}

}  // namespace drovel
