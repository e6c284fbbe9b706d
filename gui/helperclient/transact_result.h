// What came of one request to the helper service.
#pragma once

#include <cstdint>

#include "ipc/frame.h"

enum class TransactOutcome : uint32_t {
    replied = 0,
    not_connected = 1,  // nothing was sent
    disconnected = 2,
    timeout = 3,
    protocol_error = 4,
    payload_too_large = 5,  // nothing was sent
};

struct TransactResult {
    TransactOutcome outcome = TransactOutcome::not_connected;
    ipc::HelperStatus status = ipc::HelperStatus::error;  // this and the payload count only when `replied`
    ipc::Bytes payload;

    bool replied() const { return outcome == TransactOutcome::replied; }
    bool replied(ipc::HelperStatus expected) const { return replied() && status == expected; }
    bool ok() const { return replied(ipc::HelperStatus::ok); }
};

constexpr const char* transact_result_name(TransactOutcome outcome) {
    switch (outcome) {
        case TransactOutcome::replied: return "replied";
        case TransactOutcome::not_connected: return "not connected";
        case TransactOutcome::disconnected: return "disconnected";
        case TransactOutcome::timeout: return "timeout";
        case TransactOutcome::protocol_error: return "protocol error";
        case TransactOutcome::payload_too_large: return "payload too large";
    }
    return "unknown";
}
