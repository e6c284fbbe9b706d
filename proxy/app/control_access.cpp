#include "proxy/app/control_access.h"

#include "common/text.h"
#include "proxy/base/parsing.h"
#include "proxy/net/address.h"

namespace drovel {
namespace {

constexpr std::string_view kOwnName = "drovel";

struct HostAndPort {
    std::string_view host;
    std::optional<std::string_view> port;
};

// "name", "name:port", "[address]" or "[address]:port"; nothing for any other shape.
std::optional<HostAndPort> split_host(std::string_view text) {
    if (text.starts_with('[')) {
        const auto [inside, rest, closed] = cut(text.substr(1), ']');
        if (!closed || !(rest.empty() || rest.starts_with(':'))) return std::nullopt;
        return HostAndPort{inside, rest.empty() ? std::nullopt : std::optional(rest.substr(1))};
    }
    const auto [host, port, has_port] = cut(text, ':');
    return HostAndPort{host, has_port ? std::optional(port) : std::nullopt};
}

bool is_this_computer(std::string_view host, bool bracketed) {
    if (const auto address = IpAddress::parse(host); address && address->is_v6 == bracketed) {
        return without_ipv4_mapping(*address).is_loopback();
    }
    return !bracketed &&
           (common::equals_ignoring_case(host, "localhost") || common::equals_ignoring_case(host, kOwnName));
}

}  // namespace

RequestedHost classify_host(std::optional<std::string_view> host, uint16_t port) {
    if (!host) return RequestedHost::foreign;
    // The helper never sends a port. A browser always does for this port, which keeps out a page whose name
    // "drovel" a search domain of the network has resolved.
    if (common::equals_ignoring_case(*host, kOwnName)) return RequestedHost::helper;

    const auto parts = split_host(*host);
    if (!parts || (parts->port && *parts->port != std::to_string(port))) return RequestedHost::foreign;
    return is_this_computer(parts->host, host->starts_with('[')) ? RequestedHost::this_computer
                                                                 : RequestedHost::foreign;
}

}  // namespace drovel
