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
    void probe_started();
    void probe_ended(bool succeeded, Clock::time_point now);

    // The last request that waited at the cap, held back or as the probe past it, was served or has gone.
    void end_wait() { wait_.reset(); }

private:
    // A request that starts to wait soon sees a probe, and even at the longest spacing every request, which waits
    // 20 s, sees one; a remote that keeps refusing them is asked ever less often.
    static constexpr std::chrono::milliseconds kFirstProbeSpacing{500};
    static constexpr std::chrono::seconds kLongestProbeSpacing{16};

    // From the first request that the cap holds back until none of them is left. Refusals lengthen the spacing of
    // this wait's probes only: a request that comes to wait later may find that the remotes have made room.
    struct Wait {
        Clock::duration probe_spacing = kFirstProbeSpacing;
        // None while its probe is under way, and after a success or a raise until the next request is held back.
        std::optional<Clock::time_point> next_probe;
        bool probing = false;  // a probe of this wait is under way; one of an earlier wait tells it nothing
    };

    unsigned learned_cap_ = 0;
    unsigned successes_ = 0;
    unsigned raise_threshold_ = 1;
    std::optional<Wait> wait_;  // none while nobody waits at the cap
};

}  // namespace drovel
