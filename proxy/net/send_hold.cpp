#include "proxy/net/send_hold.h"

#include <utility>

namespace drovel {

HoldStep SendHold::before_send(bool more_follows) {
    const bool was_holding = std::exchange(holding_, more_follows);
    return {.hold = more_follows && !was_holding, .release = was_holding && !more_follows, .held = more_follows};
}

HoldStep SendHold::at_rest() {
    return {.release = std::exchange(holding_, false)};
}

bool WaitingInput::after_full_read(size_t count, const std::function<size_t()>& ask) {
    if (known_ > count) {
        known_ -= count;
        return true;
    }
    known_ = ask();
    return known_ != 0;
}

}  // namespace drovel
