// When a stream's sends may wait for the ones that follow them at once. A bulk relay then leaves in few packets, while
// the end of an answer, and whatever comes alone, leaves at once: its socket never waits for an acknowledgement that
// the peer delays.
#pragma once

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

}  // namespace drovel
