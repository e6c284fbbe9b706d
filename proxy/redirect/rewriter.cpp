#include "proxy/redirect/rewriter.h"

#include <algorithm>

#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr size_t kPorts = 65536;

int version_of(const SocketAddress& address) {
    return address.ip.is_v6 ? 6 : 4;
}

std::string padded_text(const IpAddress& address) {
    if (address.is_v6) return "[" + unshortened_text(address) + "]";
    return common::format("%.3d.%.3d.%.3d.%.3d", address.bytes[0], address.bytes[1], address.bytes[2],
                          address.bytes[3]);
}

}  // namespace

// The addresses and ports of a packet, in place.
class PacketRewriter::Headers {
public:
    static std::optional<Headers> find(windivert::ParsePacket* parse, std::span<uint8_t> packet, Transport transport) {
        for (const bool is_v6 : {false, true}) {
            Headers headers;
            const bool is_tcp = transport == Transport::tcp;
            if (parse(packet.data(), static_cast<unsigned>(packet.size()), is_v6 ? nullptr : &headers.ipv4_,
                      is_v6 ? &headers.ipv6_ : nullptr, nullptr, nullptr, is_tcp ? &headers.ports_ : nullptr,
                      is_tcp ? nullptr : &headers.ports_, nullptr, nullptr)) {
                return headers;
            }
        }
        return std::nullopt;
    }

    SocketAddress source() const { return read(source_bytes(), ports_->source); }
    SocketAddress destination() const { return read(destination_bytes(), ports_->destination); }
    void set_source(const SocketAddress& address) { write(address, source_bytes(), ports_->source); }
    void set_destination(const SocketAddress& address) { write(address, destination_bytes(), ports_->destination); }

private:
    using Port = std::array<uint8_t, 2>;

    uint8_t* source_bytes() const { return ipv6_ ? ipv6_->source.data() : ipv4_->source.data(); }
    uint8_t* destination_bytes() const { return ipv6_ ? ipv6_->destination.data() : ipv4_->destination.data(); }

    SocketAddress read(const uint8_t* bytes, const Port& port) const {
        return {ipv6_ ? IpAddress::v6(bytes) : IpAddress::v4(bytes), static_cast<uint16_t>(port[0] << 8 | port[1])};
    }

    static void write(const SocketAddress& address, uint8_t* bytes, Port& port) {
        std::copy_n(address.ip.bytes.begin(), address.ip.size(), bytes);
        port = {static_cast<uint8_t>(address.port >> 8), static_cast<uint8_t>(address.port)};
    }

    windivert::Ipv4Header* ipv4_ = nullptr;
    windivert::Ipv6Header* ipv6_ = nullptr;
    windivert::Ports* ports_ = nullptr;
};

PacketRewriter::PacketRewriter(const std::list<service>& services, windivert::ParsePacket* parse)
    : parse_(parse), mappings_(2 * kPorts) {
    for (const service& service : services) {
        if (service.in_type != ServiceType::redirect) continue;
        const auto listener = IpAddress::parse(service.local_host->text);
        if (!listener) continue;
        for (const redirect_port& rule : service.redirect_rules)
            targets_.push_back({rule, {*listener, service.local_host->port}});
    }
}

bool PacketRewriter::rewrite(std::span<uint8_t> packet, windivert::Direction direction) {
    return direction == windivert::Direction::outbound ? rewrite_outbound(packet) : rewrite_inbound(packet);
}

std::optional<SocketAddress> PacketRewriter::original_destination(const SocketAddress& client) {
    const std::lock_guard lock(mutex_);
    const Mapping& mapping = mapping_of(client);
    if (!mapping.written || mapping.client != client.ip) return std::nullopt;
    return SocketAddress{mapping.destination, mapping.destination_port};
}

bool PacketRewriter::rewrite_outbound(std::span<uint8_t> packet) {
    auto headers = Headers::find(parse_, packet, Transport::tcp);
    if (!headers) {
        const auto udp = Headers::find(parse_, packet, Transport::udp);
        if (!udp) return log_failure("Failed to parse diverted packet");
        // Any program on the computer decides how many of these it sends.
        log_about_peer(LOG_WARN, nullptr, "Dropping UDP packet to %s:%d", padded_text(udp->destination().ip).c_str(),
                       udp->destination().port);
        return false;
    }
    const SocketAddress destination = headers->destination();
    remember(headers->source(), destination);
    const Target* target = find_target(destination);
    if (!target) return log_failure("Dropping unexpectedly captured IPv%d packet", version_of(destination));
    headers->set_destination(target->listener);
    return true;
}

bool PacketRewriter::rewrite_inbound(std::span<uint8_t> packet) {
    auto headers = Headers::find(parse_, packet, Transport::tcp);
    if (!headers) return true;
    const auto original = original_destination(headers->destination());
    if (!original) {
        log_verbose(nullptr, "Incoming IPv%d packet not found in mappings", version_of(headers->destination()));
        return false;
    }
    headers->set_source(*original);
    return true;
}

const PacketRewriter::Target* PacketRewriter::find_target(const SocketAddress& destination) const {
    const auto target = std::ranges::find_if(targets_, [&](const Target& each) {
        return each.listener.ip.is_v6 == destination.ip.is_v6 &&
               (each.rule.range.any || address_range_contains(each.rule.range, destination.ip)) &&
               std::ranges::count(each.rule.ports, destination.port) != 0;
    });
    return target == targets_.end() ? nullptr : &*target;
}

void PacketRewriter::remember(const SocketAddress& client, const SocketAddress& destination) {
    const std::lock_guard lock(mutex_);
    mapping_of(client) = {client.ip, destination.ip, destination.port, true};
}

PacketRewriter::Mapping& PacketRewriter::mapping_of(const SocketAddress& client) {
    return mappings_[client.ip.is_v6 * kPorts + client.port];
}

}  // namespace drovel
