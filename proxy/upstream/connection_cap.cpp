#include "proxy/upstream/connection_cap.h"

#include <algorithm>

#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr unsigned kHighestRaiseThreshold = 1024;

}  // namespace

ConnectionCap::Admission ConnectionCap::admit(unsigned open, bool probe_under_way, Clock::time_point now) {
    if (!is_reached(open)) {
        next_probe_.reset();  // nobody waits at the cap
        return Admission::below_cap;
    }
    if (successes_ >= raise_threshold_) return Admission::raise;
    if (probe_under_way) return Admission::held_back;
    if (!next_probe_) next_probe_ = now + probe_spacing_;
    return now >= *next_probe_ ? Admission::beyond_cap : Admission::held_back;
}

void ConnectionCap::raise() {
    successes_ = 0;
    ++learned_cap_;
    next_probe_.reset();  // the new cap is being tried
    log_verbose(nullptr, "Connection cap raised to %u", learned_cap_);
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

void ConnectionCap::probe_ended(bool succeeded, Clock::time_point now) {
    if (succeeded) {
        probe_spacing_ = kFirstProbeSpacing;
        next_probe_.reset();
        return;
    }
    probe_spacing_ = std::min<Clock::duration>(2 * probe_spacing_, kLongestProbeSpacing);
    next_probe_ = now + probe_spacing_;
}

}  // namespace drovel
