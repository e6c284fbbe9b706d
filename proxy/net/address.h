// Socket addresses and address ranges as values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_address.h"

namespace drovel {

using common::IpAddress;

struct SocketAddress {
    IpAddress ip;
    uint16_t port = 0;
    uint32_t scope = 0;  // the interface of a link-local IPv6 address

    // "192.0.2.1:80" or "[2001:db8::1]:80"
    std::string text() const;

    auto operator<=>(const SocketAddress&) const = default;
};

using AddressList = std::vector<SocketAddress>;

void address_list_set_port(AddressList& addresses, uint16_t port);

bool is_ip_address(std::string_view text);
IpAddress loopback_address(bool is_v6);

// The IPv4 address inside an IPv4-mapped one; any other address as it is.
IpAddress without_ipv4_mapping(const IpAddress& address);

// The host as it stands before ":port": an IPv6 address gets brackets.
std::string bracketed(std::string_view host);

// Of "host:port" or "[address]:port", in which the port may be missing.
std::string_view host_without_port(std::string_view text);

struct address_range {
    IpAddress address;
    int prefix_length = 0;
    bool any = false;  // written "any": it contains nothing and equals nothing, but a redirect rule takes it for all
};

std::optional<address_range> address_range_parse(std::string_view text);
bool address_range_equal(const address_range& left, const address_range& right);
bool address_range_contains(const address_range& range, const IpAddress& address);

// IPv6 is written in full, as the packet filter wants it.
std::string address_range_first_text(const address_range& range);
std::string address_range_last_text(const address_range& range);
std::string unshortened_text(const IpAddress& address);

}  // namespace drovel
