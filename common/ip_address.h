// An IPv4 or IPv6 address as a value, read and printed without the socket library.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

struct IpAddress {
    bool is_v6 = false;
    std::array<uint8_t, 16> bytes{};  // network order; IPv4 uses the first four

    static IpAddress v4(const void* four_bytes);
    static IpAddress v6(const void* sixteen_bytes);

    // Accepts what inet_pton accepts: no brackets, zone, port or leading zeros.
    static std::optional<IpAddress> parse(std::string_view text);

    size_t size() const { return is_v6 ? 16 : 4; }
    int bit_count() const { return is_v6 ? 128 : 32; }
    bool is_loopback() const;
    bool is_unspecified() const { return bytes == decltype(bytes){}; }

    // The address with all but its first `prefix_length` bits cleared.
    IpAddress masked(int prefix_length) const;
    bool is_in(const IpAddress& network, int prefix_length) const;

    // The canonical text of RFC 5952.
    std::string text() const;

    auto operator<=>(const IpAddress&) const = default;
};

}  // namespace common
