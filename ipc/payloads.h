// The payloads of requests, replies and events, laid out as they travel.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "ipc/frame.h"

namespace ipc {

// UTF-8 text in a zero-padded field. The last byte is never text, whatever the sender put there.
template <size_t Size>
struct TextField {
    static constexpr size_t kMaxLength = Size - 1;

    std::array<char, Size> bytes{};

    TextField() = default;
    // Cuts text that is too long.
    explicit TextField(std::string_view text) { text.copy(bytes.data(), kMaxLength); }

    std::string_view view() const { return {bytes.begin(), std::find(bytes.begin(), bytes.end() - 1, '\0')}; }
    std::string text() const { return std::string(view()); }
};

using ConfigName = TextField<251>;
using Path = TextField<1024>;
using Endpoint = TextField<256>;
using ResetReason = TextField<64>;

// GET_LOG and FETCH_LISTENING_ADDRESS answer with bare text, which may end in a zero byte.
inline constexpr size_t kMaxTextReply = 4096;

enum class ConnectionKind : uint32_t { unknown, openvpn, dns, dr, sirrow, shadowsocks, xray };

// Why a client was refused: the payload of an UNAUTHORIZED reply.
enum class PeerAuthReason : uint8_t {
    none,
    image_path_unreadable,
    outside_install_folder,
    service_has_no_identity,
    unsigned_image,
    other_certificate,
    unidentified_process,
    process_not_inspectable,
};

struct VersionReply {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t patch = 0;
    uint8_t protocol = 0;
    uint32_t reserved = 0;

    bool operator==(const VersionReply&) const = default;
};

inline constexpr VersionReply kHelperVersion = {0, 1, 0, kProtocolVersion};

struct AddConfigRequest {
    Path path;
    ConnectionKind kind = ConnectionKind::unknown;
};

struct SetAuthRequest {
    ConfigName name;
    TextField<256> user;
    TextField<256> password;
};

struct TransferredReply {
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
};

struct PingRequest {
    TextField<256> host;
    uint16_t port = 0;       // 0 asks for an ICMP echo
    TextField<256> gateway;  // next hop of a temporary host route; may be empty
};

struct PingReply {
    float milliseconds = -1;
    float loss_percent = 100;
};

// The bits of an ENABLE_TCP_STATS request.
inline constexpr uint32_t kTcpStatsOwnSession = 1;
inline constexpr uint32_t kTcpStatsEngines = 2;

struct TcpStatsReply {
    uint32_t enabled = 0;
    uint32_t already_enabled = 0;
    uint32_t failed = 0;
    uint32_t refused = 0;

    bool operator==(const TcpStatsReply&) const = default;
};

struct OutboundRow {
    TextField<64> name;
    TextField<64> tag;
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
};

struct RemotesReply {
    uint32_t total = 0;
    uint32_t listed = 0;
    TextField<16384> list;  // host:port, separated by commas
};

inline constexpr size_t kMaxOutboundRows = 128;

// These two have unaligned members: copy a member out rather than take its address.
#pragma pack(push, 1)

struct OutboundBytesReply {
    uint32_t count = 0;
    OutboundRow rows[kMaxOutboundRows];
};

struct OwnerInfo {
    uint8_t owner_present = 0;
    uint8_t library_owned = 0;  // always equal to owner_present
    uint8_t same_logon_session = 0;
    uint32_t running_connections = 0;
};

#pragma pack(pop)

static_assert(sizeof(ConfigName) == 251 && sizeof(Path) == 1024 && sizeof(Endpoint) == 256);
static_assert(sizeof(VersionReply) == 8 && sizeof(AddConfigRequest) == 1028 && sizeof(SetAuthRequest) == 763);
static_assert(sizeof(TransferredReply) == 16 && sizeof(TcpStatsReply) == 16 && sizeof(RemotesReply) == 16392);
static_assert(sizeof(PingRequest) == 514 && offsetof(PingRequest, gateway) == 258 && sizeof(PingReply) == 8);
static_assert(sizeof(OutboundRow) == 144 && sizeof(OutboundBytesReply) == 18436 && sizeof(OwnerInfo) == 7);

template <typename T>
concept Payload = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

template <Payload T>
ByteView bytes_of(const T& value) {
    return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

template <Payload T>
Bytes encode_payload(const T& value) {
    const ByteView bytes = bytes_of(value);
    return {bytes.begin(), bytes.end()};
}

// Nothing unless the size is exactly right.
template <Payload T>
std::optional<T> decode_payload(ByteView bytes) {
    if (bytes.size() != sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(static_cast<void*>(&value), bytes.data(), sizeof value);
    return value;
}

}  // namespace ipc
