// Held sends on Windows: Nagle's algorithm joins them while data is in flight, and the send that ends them goes with
// it off. Microsoft documents the algorithm as buffering send data while unacknowledged data is in flight, or until a
// full-size packet can be sent, and TCP_NODELAY as turning it off; it documents nothing of what setting the option does
// to bytes already held. So a send is held only while the other side has bytes waiting, which bring the send that
// lets it go; held bytes that meet a pause or a turn's end of reading go with the acknowledgements of what is in
// flight ahead of them, or with that next send.
#include "proxy/platform/held_sends.h"

namespace drovel {
namespace {

void set_nagle(evutil_socket_t socket, bool on) {
    const BOOL no_delay = on ? FALSE : TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
}

}  // namespace

size_t bytes_waiting(evutil_socket_t socket) {
    u_long waiting = 0;
    return ioctlsocket(socket, FIONREAD, &waiting) == 0 ? waiting : 0;
}

int held_send_flags() {
    return 0;
}

void start_holding_sends(evutil_socket_t socket) {
    set_nagle(socket, true);
}

void release_held_sends(evutil_socket_t socket, bool) {
    set_nagle(socket, false);
}

}  // namespace drovel
