// The connections that the DNS service's UDP side opens to its own TCP listener, so that the TCP side can tell them
// from other programs' queries: a UDP query relayed that way is counted once, by the UDP side's bound.
#pragma once

#include <compare>
#include <set>

#include "proxy/net/address.h"

namespace drovel {

// Both ends of a TCP connection, as the side that opened it sees them.
struct ConnectionEnds {
    SocketAddress local;
    SocketAddress peer;

    auto operator<=>(const ConnectionEnds&) const = default;
};

// A connection of drovel's own to its own listener, known for as long as its socket is open. While it is, no other
// socket on the computer can connect with the same two ends, so an accepted connection whose ends are these, reversed,
// is its other end: a local program cannot pass for it by its address alone.
class OwnLeg {
public:
    explicit OwnLeg(const ConnectionEnds& ends);
    OwnLeg(const OwnLeg&) = delete;
    OwnLeg& operator=(const OwnLeg&) = delete;
    ~OwnLeg();

    // Of a connection accepted from `peer` on `local`.
    static bool is_other_end(const SocketAddress& peer, const SocketAddress& local);

private:
    // The event loop's thread alone opens and accepts them.
    static inline std::multiset<ConnectionEnds> open_;
    std::multiset<ConnectionEnds>::iterator place_;
};

}  // namespace drovel
