#include "helper/engines/network/proxy_choice.h"

#include "common/text.h"
#include "helper/engines/file/values.h"

namespace lumrel {
namespace {

// The GUI joins host and port without adding brackets.
void add_operands(std::vector<std::string>& arguments, const host_port& proxy) {
    arguments.push_back(common::contains(proxy.host, ":") ? "[" + proxy.host + "]" : proxy.host);
    arguments.push_back(std::to_string(proxy.port));
}

std::vector<std::string> proxy_arguments(const std::optional<host_port>& http, const std::optional<host_port>& socks) {
    std::vector<std::string> arguments;
    if (http && socks && http != socks) {
        arguments = {"proxiesup", "http"};
        add_operands(arguments, *http);
        arguments.emplace_back("socks");
        add_operands(arguments, *socks);
    } else if (http) {
        arguments = {socks ? "proxyup" : "hproxyup"};
        add_operands(arguments, *http);
    } else if (socks) {
        arguments = {"sproxyup"};
        add_operands(arguments, *socks);
    }
    return arguments;
}

}  // namespace

std::optional<proxy_choice> choose_system_proxy(const config_contents& config, proxy_ports ports,
                                                const std::string& own_pac_url) {
    if (config.flags.has(config_flag::omit_system_proxy) || config.proxies.empty()) return std::nullopt;

    const host_port own_http{kLoopback, ports.http};
    const host_port own_socks{kLoopback, ports.socks};
    const std::string own_machine_proxy = host_port_text(own_http.host, own_http.port);
    std::optional<host_port> http;
    std::optional<host_port> socks;
    for (const proxy_entry& entry : config.proxies) {
        if (entry.kind == proxy_kind::pac && !entry.pac_url.empty()) return proxy_choice{{"pacup", entry.pac_url}};
        if (entry.kind == proxy_kind::pac && !own_pac_url.empty())
            return proxy_choice{{"pacup", own_pac_url}, own_machine_proxy};

        // An engine without a PAC file is made the proxy outright.
        const host_port given{entry.host, entry.port};
        if (entry.kind != proxy_kind::socks && !http) http = given.host.empty() ? own_http : given;
        if (entry.kind != proxy_kind::http && !socks) socks = given.host.empty() ? own_socks : given;
    }
    return proxy_choice{proxy_arguments(http, socks), http == own_http ? own_machine_proxy : ""};
}

}  // namespace lumrel
