#include "gui/trace/probes/socket_address.h"

#include "gui/trace/text/endpoint.h"

namespace trace {

std::optional<socket_address> parse_address(std::string_view text) {
    const auto address = parse_host_address(text);
    if (!address) return std::nullopt;
    return common::to_socket_address(*address);
}

std::string address_text(const socket_address& address) {
    const auto value = common::to_ip_address(as_sockaddr(address));
    return value ? value->text() : "";
}

bool is_ipv4_text(std::string_view text) {
    const auto address = common::IpAddress::parse(text);
    return address && !address->is_v6;
}

bool is_ipv6_text(std::string_view text) {
    const auto address = common::IpAddress::parse(text);
    return address && address->is_v6;
}

std::optional<std::vector<common::IpAddress>> look_up_host(const std::string& host, int socket_type) {
    const addrinfo hints{.ai_family = AF_UNSPEC, .ai_socktype = socket_type};
    common::Owner<addrinfo*, freeaddrinfo> results;
    if (getaddrinfo(host.c_str(), nullptr, &hints, results.put()) != 0) return std::nullopt;
    std::vector<common::IpAddress> addresses;
    for (const addrinfo* result = results.get(); result; result = result->ai_next) {
        if (const auto address = common::to_ip_address(result->ai_addr)) addresses.push_back(*address);
    }
    return addresses;
}

void set_port(socket_address& address, uint16_t port) {
    address.Ipv4.sin_port = htons(port);  // at the same place in both families
}

}  // namespace trace
