// What came back for one ICMP echo request.
#pragma once

#include <optional>

#include "common/ip_address.h"

namespace trace {

struct echo_reply {
    enum class kind {
        none,     // a time-out, or an answer of no use
        reached,  // the target's own reply
        router,   // "time exceeded" or "unreachable" from somewhere on the way
    };

    kind outcome = kind::none;
    common::IpAddress from;
    int ttl = 0;  // of the reply itself; Windows tells it for IPv4 only
    double rtt_ms = 0;
};

}  // namespace trace
