#include "proxy/upstream/connection_cap.h"

#include <algorithm>

#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr unsigned kHighestRaiseThreshold = 1024;

}  // namespace

ConnectionCap::Admission ConnectionCap::admit(unsigned open, bool probe_under_way, Clock::time_point now) {
    if (!is_reached(open)) return Admission::below_cap;
    if (successes_ >= raise_threshold_) return Admission::raise;
    if (!wait_) wait_.emplace(Wait{.next_probe = now + kFirstProbeSpacing});  // nobody waited here before
    if (probe_under_way) return Admission::held_back;
    if (!wait_->next_probe) wait_->next_probe = now + wait_->probe_spacing;
    return now >= *wait_->next_probe ? Admission::beyond_cap : Admission::held_back;
}

void ConnectionCap::raise() {
    successes_ = 0;
    ++learned_cap_;
    if (wait_) wait_->next_probe.reset();  // the new cap is being tried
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

// Only a wait lets a probe past the cap.
void ConnectionCap::probe_started() {
    if (!wait_) return;
    wait_->next_probe.reset();
    wait_->probing = true;
}

void ConnectionCap::probe_ended(bool succeeded, Clock::time_point now) {
    if (!wait_ || !wait_->probing) return;
    wait_->probing = false;
    if (succeeded) {
        wait_->probe_spacing = kFirstProbeSpacing;
        wait_->next_probe.reset();
        return;
    }
    wait_->probe_spacing = std::min<Clock::duration>(2 * wait_->probe_spacing, kLongestProbeSpacing);
    wait_->next_probe = now + wait_->probe_spacing;
}

}  // namespace drovel
