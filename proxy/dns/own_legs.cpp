#include "proxy/dns/own_legs.h"

namespace drovel {
namespace {

// A dual-stack listener sees an IPv4 peer in its IPv6 form.
SocketAddress plain(const SocketAddress& address) {
    return {without_ipv4_mapping(address.ip), address.port, address.scope};
}

}  // namespace

OwnLeg::OwnLeg(const ConnectionEnds& ends) : place_(open_.insert({plain(ends.local), plain(ends.peer)})) {}

OwnLeg::~OwnLeg() {
    open_.erase(place_);
}

bool OwnLeg::is_other_end(const SocketAddress& peer, const SocketAddress& local) {
    return open_.contains({plain(peer), plain(local)});
}

}  // namespace drovel
