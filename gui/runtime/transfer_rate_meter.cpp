#include "gui/runtime/transfer_rate_meter.h"

#include <algorithm>

void TransferRateMeter::add_received(uint64_t count) {
    const std::lock_guard lock(mutex_);
    received_.total = received_.base + count;
}

void TransferRateMeter::add_sent(uint64_t count) {
    const std::lock_guard lock(mutex_);
    sent_.total = sent_.base + count;
}

void TransferRateMeter::reset() {
    const std::lock_guard lock(mutex_);
    received_ = sent_ = {};
}

void TransferRateMeter::rebase() {
    const std::lock_guard lock(mutex_);
    for (Side* side : {&received_, &sent_}) {
        // Without a count since the last rebase the total is zero, and the base already holds everything.
        *side = {.base = std::max(side->base, side->total)};
    }
}

uint64_t TransferRateMeter::bytes_received() const {
    const std::lock_guard lock(mutex_);
    return received_.total;
}

uint64_t TransferRateMeter::bytes_sent() const {
    const std::lock_guard lock(mutex_);
    return sent_.total;
}
