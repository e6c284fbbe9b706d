// The listening sockets of the services.
#pragma once

#include <event2/listener.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "proxy/base/event_loop.h"
#include "proxy/config/service.h"
#include "proxy/inbound/accept_rest.h"
#include "proxy/inbound/listener_switch.h"
#include "proxy/net/socket.h"

namespace drovel {

// One address of a service: TCP, and for a DNS service also UDP.
class Listener {
public:
    explicit Listener(service& service)
        : service_(service), rest_("listener for service '" + service.name + "'", switch_) {}

    // A port of 0 becomes the one that the system chose.
    bool open(SocketAddress& address);

    // Takes no more clients, for good.
    void disable();

private:
    bool open_tcp(SocketAddress& address);
    bool open_udp(const SocketAddress& address);
    void on_accept(Socket socket, const sockaddr* client);
    void limit_accept_rate();

    service& service_;
    common::Pointer<evconnlistener, evconnlistener_free> tcp_listener_;
    Socket udp_socket_;
    std::optional<Event> udp_event_;
    std::deque<Clock::time_point> recent_accepts_;
    // Gone before the listener that they turn on and off.
    ListenerSwitch switch_;
    AcceptRest rest_;
    Timer reenable_timer_{[this] { switch_.release(ListenerSwitch::Reason::rate); }};
};

using Listeners = std::list<Listener>;

// Opens the listeners, then starts the redirector. Some may fail, but not all.
bool init_services(std::list<service>& services, Listeners& listeners);

}  // namespace drovel
