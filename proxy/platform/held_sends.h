// How the system holds back a client's sends while more follows at once, and lets them go. Linux marks each such send
// (MSG_MORE), and setting TCP_NODELAY sends what is held, as tcp(7) documents. Winsock has no such mark, and Microsoft
// documents no sending of held bytes when TCP_NODELAY is set: Windows turns Nagle's algorithm on for such sends, and
// off again before the send that ends them, which then leaves at once with all that was held before it.
#pragma once

#include <cstddef>

#include "proxy/platform/socket_api.h"

namespace drovel {

// Whether the sends of a full read's bytes may be held only while bytes are still waiting to be read, so that a send
// follows that lets them go: on Windows, where nothing else is documented to let them go.
//
// Whether held sends may wait past the end of a turn of reads that leaves input waiting, for the next turn's sends: on
// Linux, where the next send without the mark takes them along. On Windows the turn's end lets them go, as Nagle's
// algorithm would otherwise hold them for an acknowledgement.
#ifdef _WIN32
inline constexpr bool kHoldOnlyWhileInputWaits = true;
inline constexpr bool kHeldSendsWaitForTheNextTurn = false;
#else
inline constexpr bool kHoldOnlyWhileInputWaits = false;
inline constexpr bool kHeldSendsWaitForTheNextTurn = true;
#endif

// What a socket has received and not yet been read.
size_t bytes_waiting(evutil_socket_t socket);

// The flags of a send that may be held.
int held_send_flags();

void start_holding_sends(evutil_socket_t socket);

// `before_send`: a send that is not held follows at once.
void release_held_sends(evutil_socket_t socket, bool before_send);

}  // namespace drovel
