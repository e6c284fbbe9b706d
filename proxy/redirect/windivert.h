// The interface of WinDivert 1.x, which captures packets and sends them on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace drovel::windivert {

inline constexpr int kNetworkLayer = 0;

enum class Direction : uint8_t { outbound, inbound };

struct Address {
    uint32_t interface_index;
    uint32_t sub_interface_index;
    Direction direction;
};

// The headers as they lie in a packet: unaligned and in network order.
struct Ipv4Header {
    std::array<uint8_t, 12> before_addresses;
    std::array<uint8_t, 4> source;
    std::array<uint8_t, 4> destination;
};

struct Ipv6Header {
    std::array<uint8_t, 8> before_addresses;
    std::array<uint8_t, 16> source;
    std::array<uint8_t, 16> destination;
};

// How TCP and UDP headers begin.
struct Ports {
    std::array<uint8_t, 2> source;
    std::array<uint8_t, 2> destination;
};

static_assert(sizeof(Address) == 12 && offsetof(Address, direction) == 8);
static_assert(sizeof(Ipv4Header) == 20 && sizeof(Ipv6Header) == 40 && sizeof(Ports) == 4);

// Handles are Windows' HANDLEs, and results of type int its BOOLs.
using Open = void*(const char* filter, int layer, int16_t priority, uint64_t flags);
using Recv = int(void* handle, void* packet, unsigned capacity, Address* address, unsigned* length);
using Send = int(void* handle, void* packet, unsigned length, Address* address, unsigned* written);
using Close = int(void* handle);
using CheckFilter = int(const char* filter, int layer, const char** error, unsigned* position);
using CalcChecksums = unsigned(void* packet, unsigned length, uint64_t flags);

// Succeeds when every header that is asked for is there.
using ParsePacket = int(void* packet, unsigned length, Ipv4Header** ipv4, Ipv6Header** ipv6, void** icmp, void** icmpv6,
                        Ports** tcp, Ports** udp, void** payload, unsigned* payload_length);

}  // namespace drovel::windivert
