// A captured packet: what is turned towards a listener must be turned back by the reply.
#include <algorithm>

#include "proxy/config/configuration.h"
#include "proxy/redirect/rewriter.h"
#include "tests/fuzz/proxy/entry.h"
#include "tests/standins/windivert/packets.h"

using namespace drovel;

namespace {

void swap_ends(std::vector<uint8_t>& packet) {
    windivert::Ipv4Header* ipv4 = nullptr;
    windivert::Ipv6Header* ipv6 = nullptr;
    windivert::Ports* tcp = nullptr;
    const auto size = static_cast<unsigned>(packet.size());
    if (parse_packet(packet.data(), size, &ipv4, nullptr, nullptr, nullptr, &tcp, nullptr, nullptr, nullptr)) {
        std::swap(ipv4->source, ipv4->destination);
    } else {
        require(parse_packet(packet.data(), size, nullptr, &ipv6, nullptr, nullptr, &tcp, nullptr, nullptr, nullptr));
        std::swap(ipv6->source, ipv6->destination);
    }
    std::swap(tcp->source, tcp->destination);
}

}  // namespace

void fuzz(std::string_view input) {
    static const auto configuration = parse_config(
        "service four {\nin = redirect, local_host = 192.0.2.1:1, redir = 10.0.0.0/8 80, compound_remote_host = "
        "direct://\n}\n"
        "service six {\nin = redirect, local_host = [::1]:1, redir = any 80, compound_remote_host = direct://\n}");
    static PacketRewriter rewriter(configuration->services, parse_packet);

    const std::vector<uint8_t> original(input.begin(), input.end());
    std::vector<uint8_t> packet = original;
    rewriter.rewrite(packet, windivert::Direction::inbound);
    calc_checksums(packet.data(), static_cast<unsigned>(packet.size()), 0);

    packet = original;
    if (!rewriter.rewrite(packet, windivert::Direction::outbound)) return;
    swap_ends(packet);
    require(rewriter.rewrite(packet, windivert::Direction::inbound));
    swap_ends(packet);
    require(packet == original);
}
