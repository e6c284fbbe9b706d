// Why a listener takes no clients for a while, decided apart from the event library so that a table can test how the
// reasons meet.
#pragma once

#include <cstdint>

namespace drovel {

// Each reason ends on its own, and the listener takes clients only while none holds: the end of a turn must not
// reopen a listener that its rate limit or a rest still keeps closed. Once stopped, it never takes clients again.
class ListenerPauses {
public:
    enum class Reason : uint8_t {
        turn = 1 << 0,     // it took its share of this turn of the loop
        rate = 1 << 1,     // the service's accept-rate limit
        rest = 1 << 2,     // the system had no socket or memory to give
        stopped = 1 << 3,  // drovel is ending
    };

    void hold(Reason reason) { held_ |= bit(reason); }
    void release(Reason reason) {
        if (reason != Reason::stopped) held_ &= static_cast<uint8_t>(~bit(reason));
    }
    bool takes_clients() const { return held_ == 0; }

private:
    static uint8_t bit(Reason reason) { return static_cast<uint8_t>(reason); }

    uint8_t held_ = 0;
};

}  // namespace drovel
