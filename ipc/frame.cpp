#include "ipc/frame.h"

#include <algorithm>
#include <cstring>

namespace ipc {

const char* status_name(HelperStatus status) {
    switch (status) {
        case HelperStatus::ok: return "OK";
        case HelperStatus::busy: return "BUSY";
        case HelperStatus::unauthorized: return "UNAUTHORIZED";
        case HelperStatus::resetting: return "RESETTING";
        case HelperStatus::cancelled: return "CANCELLED";
        case HelperStatus::bad_request: return "BAD_REQUEST";
        case HelperStatus::error: return "ERROR";
    }
    return "UNKNOWN";
}

FrameHeader frame_header_init(FrameKind kind, uint8_t type, HelperStatus status, uint32_t request_id,
                              uint32_t payload_length) {
    return {kFrameMagic, kProtocolVersion, kind, type, status, request_id, payload_length, 0};
}

bool frame_header_valid(const FrameHeader& header) {
    if (header.magic != kFrameMagic || header.version != kProtocolVersion) return false;
    if (header.payload_length > kMaxPayloadSize || header.reserved != 0) return false;

    const bool has_id = header.request_id != 0;
    const bool has_status = header.status != HelperStatus::ok;
    switch (header.kind) {
        case FrameKind::request: return has_id && !has_status;
        case FrameKind::reply: return has_id;
        case FrameKind::event: return !has_id && !has_status;
        case FrameKind::cancel: return has_id && !has_status && header.payload_length == 0;
    }
    return false;
}

std::optional<Bytes> encode_frame(FrameKind kind, uint8_t type, HelperStatus status, uint32_t request_id,
                                  ByteView payload) {
    if (payload.size() > kMaxPayloadSize) return std::nullopt;
    const FrameHeader header = frame_header_init(kind, type, status, request_id, static_cast<uint32_t>(payload.size()));
    Bytes frame(sizeof header + payload.size());
    std::memcpy(frame.data(), &header, sizeof header);
    std::ranges::copy(payload, frame.begin() + sizeof header);
    return frame;
}

}  // namespace ipc
