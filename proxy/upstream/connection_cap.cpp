#include "proxy/upstream/connection_cap.h"

#include <algorithm>

#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr unsigned kHighestRaiseThreshold = 1024;

}  // namespace

bool ConnectionCap::admit(unsigned open) {
    if (!is_reached(open)) return true;
    if (successes_ < raise_threshold_) return false;
    successes_ = 0;
    ++learned_cap_;
    log_verbose(nullptr, "Connection cap raised to %u", learned_cap_);
    return true;
}

void ConnectionCap::count_success(unsigned open) {
    ++successes_;
    if (is_reached(open)) raise_threshold_ = 1;
}

void ConnectionCap::learn_connection_cap(unsigned open) {
    const unsigned candidate = std::max(open, 2U) - 1;
    if (is_learned()) {
        if (open > learned_cap_ && raise_threshold_ < kHighestRaiseThreshold) raise_threshold_ *= 2;
        if (learned_cap_ <= candidate) return;
    }
    learned_cap_ = candidate;
    log_intermediate(nullptr, "Connection cap learned: the remotes refuse more than %u open", learned_cap_);
}

}  // namespace drovel
