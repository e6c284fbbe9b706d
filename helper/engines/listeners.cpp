#include "helper/engines/listeners.h"

#include <algorithm>

#include "common/format.h"
#include "common/text.h"

namespace lumrel {

std::vector<std::string> listening_hosts(const config_contents& config) {
    std::vector<std::string> hosts = {kLoopback};
    if (!config.flags.has(config_flag::allow_external)) return hosts;

    const auto share_on = [&hosts](const std::string& host) {
        if (!host.empty() && std::ranges::find(hosts, host) == hosts.end()) hosts.push_back(host);
    };
    for (const host_port& accept : config.accepts) share_on(accept.host);
    if (config.accepts.empty()) {
        share_on(config.ipv4);
        share_on(config.ipv6);
    }
    return hosts;
}

std::string listeners_json(const config_contents& config, proxy_ports ports) {
    const auto listeners_on = [&config](uint16_t port) {
        std::vector<std::string> listeners;
        for (const std::string& host : listening_hosts(config)) {
            listeners.push_back(common::format(R"({"host":"%s","port":%u})", host.c_str(), port));
        }
        return common::join(listeners, ",");
    };
    return R"({"http":[)" + listeners_on(ports.http) + R"(],"socks":[)" + listeners_on(ports.socks) + "]}";
}

}  // namespace lumrel
