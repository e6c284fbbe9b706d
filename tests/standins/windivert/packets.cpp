#include "tests/standins/windivert/packets.h"

#include <span>

using namespace drovel::windivert;

namespace {

constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;

struct Layout {
    int version = 0;
    std::span<uint8_t> header;
    std::span<uint8_t> addresses;
    uint8_t protocol = 0;  // 0 unless a whole TCP or UDP header follows
    std::span<uint8_t> segment;
};

Layout layout_of(void* packet, unsigned length) {
    const std::span bytes(static_cast<uint8_t*>(packet), length);
    if (length < sizeof(Ipv4Header)) return {};
    const int version = bytes[0] >> 4;
    const size_t size = version == 6 ? sizeof(Ipv6Header) : (bytes[0] & 15) * 4;
    if ((version != 4 && version != 6) || size < sizeof(Ipv4Header) || size > length) return {};

    Layout layout{version, bytes.first(size), version == 6 ? bytes.subspan(8, 32) : bytes.subspan(12, 8)};
    layout.segment = bytes.subspan(size);
    const uint8_t protocol = bytes[version == 6 ? 6 : 9];
    if (layout.segment.size() >= (protocol == kTcp ? 20 : 8) && (protocol == kTcp || protocol == kUdp))
        layout.protocol = protocol;
    return layout;
}

uint32_t sum_of(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (size_t index = 0; index < bytes.size(); ++index) sum += index % 2 == 0 ? bytes[index] << 8 : bytes[index];
    return sum;
}

void set_checksum(std::span<uint8_t> covered, size_t offset, uint32_t sum) {
    covered[offset] = covered[offset + 1] = 0;
    sum += sum_of(covered);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    covered[offset] = static_cast<uint8_t>(~sum >> 8);
    covered[offset + 1] = static_cast<uint8_t>(~sum);
}

// False when the header is asked for and absent.
template <typename Header>
bool give(Header** wanted, bool present, uint8_t* place) {
    if (wanted) *wanted = present ? reinterpret_cast<Header*>(place) : nullptr;
    return !wanted || present;
}

}  // namespace

int parse_packet(void* packet, unsigned length, Ipv4Header** ipv4, Ipv6Header** ipv6, void**, void**, Ports** tcp,
                 Ports** udp, void**, unsigned*) {
    const Layout layout = layout_of(packet, length);
    return give(ipv4, layout.version == 4, layout.header.data()) &&
           give(ipv6, layout.version == 6, layout.header.data()) &&
           give(tcp, layout.protocol == kTcp, layout.segment.data()) &&
           give(udp, layout.protocol == kUdp, layout.segment.data());
}

unsigned calc_checksums(void* packet, unsigned length, uint64_t) {
    const Layout layout = layout_of(packet, length);
    if (layout.version == 4) set_checksum(layout.header, 10, 0);
    if (layout.protocol != 0) {
        const auto pseudo_header =
            static_cast<uint32_t>(sum_of(layout.addresses) + layout.protocol + layout.segment.size());
        set_checksum(layout.segment, layout.protocol == kTcp ? 16 : 6, pseudo_header);
    }
    return (layout.version == 4) + (layout.protocol != 0);
}
