// Which address families the connection menu takes the local network to have, also while the program's own kill
// switch holds it closed.
#pragma once

struct NetworkFamilies {
    bool ipv4 = true;
    bool ipv6 = true;

    bool any() const { return ipv4 || ipv6; }
    bool operator==(const NetworkFamilies&) const = default;
};

// The kill switch closes the network by taking its default routes away, which leaves the network monitor no family at
// all; the network still carries the families it had, and the connection that would open it again stays on offer.
// Nothing seen yet counts as both.
class NetworkFamilyMemory {
public:
    NetworkFamilies families(NetworkFamilies seen, bool kill_switch_armed);

private:
    NetworkFamilies open_;  // as last seen with a family while the kill switch held nothing closed
};
