// What drovel and Xray share: they are local proxies, which traffic reaches by the system proxy or by TUN mode.
#pragma once

#include <optional>

#include "helper/engines/engine.h"
#include "helper/engines/listeners.h"
#include "helper/engines/network/resolver.h"
#include "helper/engines/tun/tun_mode.h"

namespace lumrel {

class proxy_engine : public engine {
public:
    void start() final;
    void wait_connected() final;
    void terminate() final;
    std::string listening_addresses() const final;

protected:
    proxy_engine(lumrel_config& config, proxy_ports ports) : engine(config), ports_(ports) {}

    struct launch_plan {
        std::vector<std::string> command;
        std::vector<uint16_t> ports;  // it is ready when it listens on all of them
        std::string pac_url;          // empty when it serves no such file
    };

    // Every server that the engine may connect to.
    virtual std::vector<std::string> server_hosts() const = 0;

    // Writes the engine's files. `way_out` is null unless in TUN mode. May give up.
    virtual launch_plan prepare(const resolved_hosts& servers, const uplink* way_out) = 0;

    // True when the engine has been asked to end, and is worth waiting for.
    virtual bool ask_to_stop() = 0;

private:
    proxy_ports ports_;
    std::optional<tun_mode> tun_;
    bool changed_system_proxy_ = false;
    bool firewall_opened_ = false;  // to the local network, for a shared proxy
};

}  // namespace lumrel
