// A host and a port, written as host:port with an IPv6 host in brackets.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "common/ip_address.h"

namespace trace {

struct endpoint {
    std::string host;
    int port = 0;

    auto operator<=>(const endpoint&) const = default;
};

std::string endpoint_text(std::string_view host, int port);

// Wants a host, and a port of one to five digits.
std::optional<endpoint> split_endpoint(std::string_view text);

std::string_view without_brackets(std::string_view host);

// An IPv4 address, or an IPv6 address with or without brackets.
std::optional<common::IpAddress> parse_host_address(std::string_view host);

}  // namespace trace
