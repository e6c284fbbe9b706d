// The host routes that OpenVPN adds past its tunnel, by the gateway of the network, as the connection's configuration
// leads it: recorded as they appear, they go however OpenVPN ends, the service too. A host route by that way to any
// other address is somebody else's, and stays.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "helper/engines/network/route_record.h"
#include "helper/engines/openvpn/routed_hosts.h"

namespace lumrel {

// Made under a shared pointer: a second lookup of the hosts holds it on a thread of its own.
class openvpn_server_routes : public std::enable_shared_from_this<openvpn_server_routes> {
public:
    // Looks the hosts up to every address they answer. `before` is the table from before OpenVPN starts, whose
    // routes are never taken. Gives up on a cancel of the configuration's start.
    openvpn_server_routes(const config_contents& config, const openvpn_routed_hosts& hosts, std::vector<route> before);

    // For the watch of the routes: records those that have come. A host route by the network's gateway to an
    // address that none of the hosts had has their names looked up again, once for each such address: a server may
    // answer with another address by now, or it did not answer at the start. That lookup runs on a thread of its
    // own, so that the watch goes on recording the routes as they come, and records what it finds.
    void follow();

    // For the engine's steps, which no lookup holds up: records those that have come, and the route to the server
    // that OpenVPN is connected to, when it is known, by whatever gateway.
    void record(const std::optional<common::IpAddress>& server);

    // For the end of OpenVPN: cuts short a second lookup of the hosts, and once it returns none records anything.
    void stop_looking_up();

private:
    std::vector<common::IpAddress> addresses();
    void look_up_again_for(std::span<const common::IpAddress> unknown);
    void look_up_again();

    const std::vector<std::string> names_;
    const std::vector<route> before_;
    std::atomic<bool> stopped_ = false;
    // The watch of the routes, the engine's steps and a second lookup record from threads of their own.
    std::mutex lock_;
    std::vector<common::IpAddress> addresses_;
    std::vector<common::IpAddress> looked_up_for_;
};

}  // namespace lumrel
