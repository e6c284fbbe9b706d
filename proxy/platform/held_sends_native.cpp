// Held sends on Linux: each is marked, and setting TCP_NODELAY, which the client's socket has anyway, sends them.
#include "proxy/platform/held_sends.h"

namespace drovel {

bool may_hold_after_full_read(evutil_socket_t) {
    return true;
}

int held_send_flags() {
    return MSG_MORE;
}

void start_holding_sends(evutil_socket_t) {}

// A send without the mark takes what is held along.
void release_held_sends(evutil_socket_t socket, bool before_send) {
    if (before_send) return;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace drovel
