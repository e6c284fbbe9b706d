// Learns how many simultaneous connections the remotes accept, and now and then tries one more.
#pragma once

namespace drovel {

// `open` always counts the connections to remotes: in use, idle and under way.
class ConnectionCap {
public:
    bool is_learned() const { return learned_cap_ != 0; }
    bool is_reached(unsigned open) const { return is_learned() && open >= learned_cap_; }

    // Whether another connection may be tried. At the cap that raises it, after enough successes.
    bool admit(unsigned open);

    void count_success(unsigned open);
    void reset_successes() { successes_ = 0; }

    // A remote that has connections with us refused another, which `open` includes.
    void learn_connection_cap(unsigned open);

private:
    unsigned learned_cap_ = 0;
    unsigned successes_ = 0;
    unsigned raise_threshold_ = 1;
};

}  // namespace drovel
