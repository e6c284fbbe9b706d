// Held sends on Linux: each is marked, and setting TCP_NODELAY, which the client's socket has anyway, sends them.
#include "proxy/platform/held_sends.h"

#include <sys/ioctl.h>

namespace drovel {

size_t bytes_waiting(evutil_socket_t socket) {
    int waiting = 0;
    return ioctl(socket, FIONREAD, &waiting) == 0 ? static_cast<size_t>(waiting) : 0;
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
