// One run of TUN mode, in which tun2proxy's adapter takes all traffic and hands it to the engine.
#pragma once

#include <string>
#include <vector>

#include "helper/engines/engine_process.h"
#include "helper/engines/network/route_record.h"
#include "helper/engines/network/uplink.h"

namespace lumrel {

// All but `stop` may give up.
class tun_mode {
public:
    // Finds the uplink, and completes the configuration's sendthrough addresses.
    explicit tun_mode(lumrel_config& config);

    const uplink& way_out() const { return uplink_; }

    // Records the network state, and returns the command that runs the engine together with tun2proxy.
    std::vector<std::string> prepare(const std::vector<std::string>& engine_command, uint16_t socks_port,
                                     std::vector<common::IpAddress> servers, const std::string& log_path);

    // Waits for the adapter, then sees to the routes and the DNS that tun2proxy may not have set.
    void wait_until_up(const engine_process& twinrun);

    // The routes are the caller's to restore.
    static void stop(const engine_process& twinrun);

private:
    void complete_routes(const engine_process& twinrun, uint64_t adapter) const;

    lumrel_config& config_;
    uplink uplink_;
    bool has_ipv6_;
    std::vector<route> outside_routes_;
};

}  // namespace lumrel
