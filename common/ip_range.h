// A block of IPv4 or IPv6 addresses in CIDR notation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/ip_address.h"

namespace common {

struct IpRange {
    IpAddress address;  // as written: the bits behind the prefix need not be zero
    int prefix_length = 0;

    static IpRange of(const IpAddress& host) { return {host, host.bit_count()}; }

    // "ADDRESS/LENGTH", the length without a leading zero, or a single address.
    static std::optional<IpRange> parse(std::string_view text);

    bool contains(const IpAddress& host) const { return host.is_in(address, prefix_length); }
    bool contains(const IpRange& inner) const {
        return inner.prefix_length >= prefix_length && contains(inner.address);
    }

    std::string text() const { return address.text() + "/" + std::to_string(prefix_length); }

    auto operator<=>(const IpRange&) const = default;
};

}  // namespace common
