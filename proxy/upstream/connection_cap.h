// Learns how many simultaneous connections the remotes accept, and now and then tries one more.
#pragma once

#include <optional>

#include "proxy/base/state.h"

namespace drovel {

// `open` always counts the connections to remotes: in use, idle and under way.
class ConnectionCap {
public:
    enum class Admission {
        below_cap,   // no cap learned, or fewer open than it
        raise,       // at the cap, after enough successes there: the attempt raises it by one
        beyond_cap,  // at the cap, but a spaced probe past it is due
        held_back,   // at the cap: wait for a connection to close or for the next probe
    };

    bool is_learned() const { return learned_cap_ != 0; }
    bool is_reached(unsigned open) const { return is_learned() && open >= learned_cap_; }

    // Whether another connection may be tried now. A cap learned from one refusal may be wrong, and long-lived
    // connections need not close, so a request that waits at it still sees a probe past it now and then.
    Admission admit(unsigned open, bool probe_under_way, Clock::time_point now);

    // An attempt that `admit` answered with `raise` was started. Until then the raise stays due.
    void raise();

    void count_success(unsigned open);
    void reset_successes() { successes_ = 0; }

    // A remote that has connections with us refused another, which `open` includes.
    void learn_connection_cap(unsigned open);

    // What became of an attempt that `admit` let past the cap. One that succeeded was counted as a success too.
    void probe_started() { next_probe_.reset(); }
    void probe_ended(bool succeeded, Clock::time_point now);

private:
    // A request that starts to wait soon sees a probe, and even at the longest spacing every request, which waits
    // 20 s, sees one; a remote that keeps refusing them is asked ever less often.
    static constexpr std::chrono::milliseconds kFirstProbeSpacing{500};
    static constexpr std::chrono::seconds kLongestProbeSpacing{16};

    unsigned learned_cap_ = 0;
    unsigned successes_ = 0;
    unsigned raise_threshold_ = 1;
    Clock::duration probe_spacing_ = kFirstProbeSpacing;
    std::optional<Clock::time_point> next_probe_;  // while requests wait at the cap
};

}  // namespace drovel
