// The gates that an attempt passes before the connection pool starts it, each a decision of its own.
#pragma once

#include <cstddef>
#include <optional>

#include "proxy/upstream/connection_cap.h"

namespace drovel {

enum class Gate {
    open,              // start the attempt
    raise_cap,         // start it, and with it raise the learned cap by one
    probe_beyond_cap,  // start it, as the one probe past the learned cap
    cap,               // held at the learned cap
    retry,             // a cap is learned and a retry pass is due, which serves the waiting requests first
    pending,           // enough attempts are under way for all the requests
    address,           // as many attempts to this address are under way as there are requests that want it
};

// An attempt that has not connected yet, as the gates see it.
struct UnderWay {
    bool owned = false;  // its request still waits: one that was served or has gone holds nobody back
    bool probe = false;  // of a recently unreachable address, which may take long to fail
    bool here = false;   // to the address in question, in the same way
};

struct GateFacts {
    bool exclusive = false;
    std::optional<ConnectionCap::Admission> cap;  // for the remotes, once a cap is learned
    bool retry_armed = false;
    size_t requests = 0;
    size_t holding = 0;       // attempts under way that hold other requests back
    size_t holding_here = 0;  // of them, those to the address in question
    size_t wanted_here = 0;   // waiters that want the address; counting may stop once it exceeds holding_here

    void count(const UnderWay& attempt);
};

// The first gate that holds the attempt back, else how it is to be started.
Gate pass_gates(const GateFacts& facts);

// Whether the request waits at the learned cap: held back by it, or to pass it only as its probe. Such a request keeps
// the cap's wait, and with it the spacing of the probes, until it is served or gone.
bool waits_at_cap(const GateFacts& facts);

inline bool is_admitted(Gate gate) {
    return gate == Gate::open || gate == Gate::raise_cap || gate == Gate::probe_beyond_cap;
}

}  // namespace drovel
