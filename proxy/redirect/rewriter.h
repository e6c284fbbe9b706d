// Turns captured packets towards a redirect service's listener and its replies back, remembering each connection.
#pragma once

#include <mutex>

#include "proxy/config/service.h"
#include "proxy/redirect/windivert.h"

namespace drovel {

// One thread rewrites while another looks destinations up.
class PacketRewriter {
public:
    PacketRewriter(const std::list<service>& services, windivert::ParsePacket* parse);

    // False for a packet that is to be dropped. The checksums are left to the caller.
    bool rewrite(std::span<uint8_t> packet, windivert::Direction direction);

    std::optional<SocketAddress> original_destination(const SocketAddress& client);

private:
    class Headers;

    struct Target {
        redirect_port rule;
        SocketAddress listener;
    };

    // The last connection from one source port.
    struct Mapping {
        IpAddress client;
        IpAddress destination;
        uint16_t destination_port = 0;
        bool written = false;
    };

    bool rewrite_outbound(std::span<uint8_t> packet);
    bool rewrite_inbound(std::span<uint8_t> packet);
    const Target* find_target(const SocketAddress& destination) const;
    void remember(const SocketAddress& client, const SocketAddress& destination);
    Mapping& mapping_of(const SocketAddress& client);

    windivert::ParsePacket* parse_;
    std::vector<Target> targets_;
    std::mutex mutex_;
    std::vector<Mapping> mappings_;  // by family and port
};

}  // namespace drovel
