// When a stream's sends may wait for the ones that follow them at once. A bulk relay then leaves in few packets, while
// the end of an answer, and whatever comes alone, leaves at once: its socket never waits for an acknowledgement that
// the peer delays.
#pragma once

#include <cstddef>
#include <functional>

namespace drovel {

// What the system is to do around one send, or when the reading side rests.
struct HoldStep {
    bool hold = false;     // before this send: from now on the system may hold sends back
    bool release = false;  // now, before the send if there is one: what is held goes
    bool held = false;     // this send may wait for the next

    bool operator==(const HoldStep&) const = default;
};

class SendHold {
public:
    // `more_follows`: the bytes come from a read that filled all it asked for, so that more is on its way.
    HoldStep before_send(bool more_follows);

    // The reading side has read all there was for now, or paused, or ended.
    HoldStep at_rest();

private:
    bool holding_ = false;
};

// Whether bytes are still waiting after a read that filled all it asked for. The system is asked only once what it
// said last time has been read, so a bulk burst asks once for many reads.
class WaitingInput {
public:
    // `count`: what the read took; `ask`: what the system says is waiting now.
    bool after_full_read(size_t count, const std::function<size_t()>& ask);

    // After a read that did not fill: there was no more.
    void forget() { known_ = 0; }

private:
    size_t known_ = 0;  // waiting before the next read, as far as the system's last answer tells
};

}  // namespace drovel
