// How the system holds back a client's sends while more follows at once, and lets them go. Linux marks each such send
// (MSG_MORE), and setting TCP_NODELAY sends what is held, as tcp(7) documents. Winsock has no such mark, and Microsoft
// documents no sending of held bytes when TCP_NODELAY is set: Windows turns Nagle's algorithm on for such sends, and
// off again before the send that ends them, which then leaves at once with all that was held before it.
#pragma once

#include "proxy/platform/socket_api.h"

namespace drovel {

// After a read that filled all it asked for: whether the sends of its bytes may be held. On Windows only when bytes
// are still waiting to be read, so that a send follows that lets them go.
bool may_hold_after_full_read(evutil_socket_t reading_socket);

// The flags of a send that may be held.
int held_send_flags();

void start_holding_sends(evutil_socket_t socket);

// `before_send`: a send that is not held follows at once.
void release_held_sends(evutil_socket_t socket, bool before_send);

}  // namespace drovel
