#include "proxy/net/address.h"

#include "common/text.h"
#include "proxy/base/parsing.h"

namespace drovel {

std::string SocketAddress::text() const {
    return bracketed(ip.text()) + ":" + std::to_string(port);
}

void address_list_set_port(AddressList& addresses, uint16_t port) {
    for (SocketAddress& address : addresses) address.port = port;
}

bool is_ip_address(std::string_view text) {
    return IpAddress::parse(text).has_value();
}

IpAddress loopback_address(bool is_v6) {
    return *IpAddress::parse(is_v6 ? "::1" : "127.0.0.1");
}

IpAddress without_ipv4_mapping(const IpAddress& address) {
    static const IpAddress mapped = *IpAddress::parse("::ffff:0:0");
    return address.is_in(mapped, 96) ? IpAddress::v4(&address.bytes[12]) : address;
}

std::string bracketed(std::string_view host) {
    return common::contains(host, ":") ? "[" + std::string(host) + "]" : std::string(host);
}

std::string_view host_without_port(std::string_view text) {
    return text.starts_with('[') ? cut(text.substr(1), ']').before : cut(text, ':').before;
}

std::optional<address_range> address_range_parse(std::string_view text) {
    if (text.starts_with("any")) return address_range{.any = true};
    const auto [address_text, prefix_text, has_prefix] = cut(text, '/');
    const auto address = IpAddress::parse(address_text);
    if (!address) return std::nullopt;
    if (!has_prefix) return address_range{*address, address->bit_count()};
    const auto prefix_length = common::parse_integer<uint8_t>(prefix_text);
    if (!prefix_length || *prefix_length > address->bit_count()) return std::nullopt;
    return address_range{*address, *prefix_length};
}

bool address_range_equal(const address_range& left, const address_range& right) {
    return !left.any && !right.any && left.address == right.address && left.prefix_length == right.prefix_length;
}

bool address_range_contains(const address_range& range, const IpAddress& address) {
    return !range.any && address.is_in(range.address, range.prefix_length);
}

std::string address_range_first_text(const address_range& range) {
    return range.any ? "any" : unshortened_text(range.address.masked(range.prefix_length));
}

std::string address_range_last_text(const address_range& range) {
    if (range.any) return "any";
    IpAddress last = range.address;
    for (int bit = range.prefix_length; bit < last.bit_count(); ++bit) last.bytes[bit / 8] |= 0x80 >> bit % 8;
    return unshortened_text(last);
}

std::string unshortened_text(const IpAddress& address) {
    if (!address.is_v6) return address.text();
    std::vector<std::string> groups;
    for (size_t index = 0; index < address.size(); index += 2)
        groups.push_back(common::to_hex({&address.bytes[index], 2}));
    return common::join(groups, ":");
}

}  // namespace drovel
