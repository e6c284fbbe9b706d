// The "IPC2" frame that carries every message between the GUI and the helper service.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ipc {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline constexpr std::array<char, 4> kFrameMagic = {'I', 'P', 'C', '2'};
inline constexpr uint8_t kProtocolVersion = 2;

enum class FrameKind : uint8_t { request = 1, reply = 2, event = 3, cancel = 4 };

enum class HelperStatus : uint8_t {
    ok = 0,
    busy = 2,          // only the library's owner may send the command
    unauthorized = 3,  // the payload is one PeerAuthReason
    resetting = 4,
    cancelled = 5,
    bad_request = 6,
    error = 255,
};

// "OK", "BUSY" and so on; "UNKNOWN" for any other value.
const char* status_name(HelperStatus status);

struct FrameHeader {
    std::array<char, 4> magic;
    uint8_t version;
    FrameKind kind;
    uint8_t type;         // a HelperCommand or, in events, a HelperEvent
    HelperStatus status;  // zero except in replies
    uint32_t request_id;  // zero only in events
    uint32_t payload_length;
    uint32_t reserved;

    bool operator==(const FrameHeader&) const = default;
};

static_assert(std::endian::native == std::endian::little, "structures travel as they lie in memory");
static_assert(sizeof(FrameHeader) == 20 && offsetof(FrameHeader, type) == 6 && offsetof(FrameHeader, request_id) == 8);

// A whole frame fits one pipe buffer and one read.
inline constexpr size_t kMaxFrameSize = 32768;
inline constexpr size_t kMaxPayloadSize = kMaxFrameSize - sizeof(FrameHeader);

FrameHeader frame_header_init(FrameKind kind, uint8_t type, HelperStatus status, uint32_t request_id,
                              uint32_t payload_length);

// Whether the type is known and its payload has the right size is the receiver's question.
bool frame_header_valid(const FrameHeader& header);

// Header and payload as one block; nothing when the payload is too long for a frame.
std::optional<Bytes> encode_frame(FrameKind kind, uint8_t type, HelperStatus status, uint32_t request_id,
                                  ByteView payload = {});

// Every message of protocol version 1 began with this byte.
constexpr bool is_legacy_first_byte(uint8_t byte) {
    return byte == 0x01;
}

}  // namespace ipc
