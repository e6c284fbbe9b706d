// How many DNS queries a service relays at once. A relay holds a socket or two while its name server works on the
// query, so a flood of queries to a silent server would otherwise take every socket and gigabytes. A slot is held
// from the moment a query is sent on until its answer has been passed to the client, and never longer than a name
// server is given: what a client does with its connection afterwards is not a relay under way.
#pragma once

#include <chrono>
#include <cstddef>
#include <utility>

#include "proxy/platform/platform.h"

namespace drovel {

// Queries over UDP and over TCP are counted apart. A UDP query relayed through the VPN goes on as a TCP query to the
// service itself, which knows it (own_legs.h) and counts it on the UDP side alone: other programs' TCP queries can
// neither refuse it nor lose a slot to it.
enum class RelayKind { udp, tcp };

// The longest a name server is given for one query; a slot is given back then at the latest.
inline constexpr std::chrono::seconds kLongestRelay{20};

// The place of one relay under way, held from the moment it is taken until the relay ends.
template <RelayKind>
class RelaySlot {
public:
    static constexpr size_t kMostUnderWay = 256;

    static bool is_free() { return under_way_ < kMostUnderWay; }

    RelaySlot() { was_crowded_ |= ++under_way_ >= kMostUnderWay / 4; }
    RelaySlot(const RelaySlot&) = delete;
    RelaySlot& operator=(const RelaySlot&) = delete;

    ~RelaySlot() {
        if (--under_way_ != 0 || !std::exchange(was_crowded_, false)) return;
        return_free_memory();  // the records of the burst are gone; the heap need not keep their pages
    }

private:
    // The event loop's thread alone relays.
    static inline size_t under_way_ = 0;
    static inline bool was_crowded_ = false;
};

}  // namespace drovel
