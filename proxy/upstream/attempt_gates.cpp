#include "proxy/upstream/attempt_gates.h"

#include <algorithm>

namespace drovel {
namespace {

using Admission = ConnectionCap::Admission;

constexpr size_t kLeastPendingLimit = 2;

Gate cap_gate(const GateFacts& facts) {
    if (!facts.cap) return Gate::open;
    switch (*facts.cap) {
        case Admission::held_back: return Gate::cap;
        case Admission::raise: return Gate::raise_cap;
        case Admission::beyond_cap: return Gate::probe_beyond_cap;
        case Admission::below_cap: break;
    }
    return Gate::open;
}

// The requests that wait at the cap are retried first, the oldest first; a raise or a probe that is due waits for
// them, since only a started attempt takes it.
bool is_held_for_retry(const GateFacts& facts) {
    return facts.cap && facts.retry_armed;
}

// Three attempts for every two requests.
bool is_held_by_pending(const GateFacts& facts) {
    return facts.holding >= std::max(kLeastPendingLimit, (3 * facts.requests + 1) / 2);
}

// For one address no more attempts than there are requests for it.
bool is_held_by_address(const GateFacts& facts) {
    return facts.wanted_here > 0 && facts.holding_here >= facts.wanted_here;
}

}  // namespace

void GateFacts::count(const UnderWay& attempt) {
    if (!attempt.owned) return;
    holding += !attempt.probe;
    holding_here += attempt.here;
}

Gate pass_gates(const GateFacts& facts) {
    if (facts.exclusive) return Gate::open;
    const Gate cap = cap_gate(facts);
    if (cap == Gate::cap) return cap;
    if (is_held_for_retry(facts)) return Gate::retry;
    if (is_held_by_pending(facts)) return Gate::pending;
    if (is_held_by_address(facts)) return Gate::address;
    return cap;
}

bool waits_at_cap(const GateFacts& facts) {
    return !facts.exclusive && (facts.cap == Admission::held_back || facts.cap == Admission::beyond_cap);
}

}  // namespace drovel
