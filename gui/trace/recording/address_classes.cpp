#include "gui/trace/recording/address_classes.h"

#include <algorithm>

#include "common/ip_address.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

struct network {
    std::string_view address;
    int prefix_length;
};

bool is_in_any(std::string_view text, std::initializer_list<network> networks) {
    const auto address = common::IpAddress::parse(strip_v4_mapped(text));
    return address && std::ranges::any_of(networks, [&](const network& range) {
               return address->is_in(*common::IpAddress::parse(range.address), range.prefix_length);
           });
}

}  // namespace

std::string_view strip_v4_mapped(std::string_view address) {
    constexpr std::string_view kPrefix = "::ffff:";
    const bool mapped = common::starts_with_ignoring_case(address, kPrefix) && contains(address, ".");
    return mapped ? address.substr(kPrefix.size()) : address;
}

bool is_unspecified_address(std::string_view address) {
    return address.empty() || address == "0.0.0.0" || address == "::";
}

bool is_loopback(std::string_view address) {
    return is_in_any(address, {{"127.0.0.0", 8}, {"::1", 128}});
}

bool is_private_address(std::string_view address) {
    return is_in_any(address, {{"10.0.0.0", 8}, {"172.16.0.0", 12}, {"192.168.0.0", 16}, {"fc00::", 7}});
}

bool is_special_address(std::string_view address) {
    return is_unspecified_address(strip_v4_mapped(address)) ||
           is_in_any(address,
                     {{"255.255.255.255", 32}, {"169.254.0.0", 16}, {"224.0.0.0", 4}, {"ff00::", 8}, {"fe80::", 10}});
}

}  // namespace trace
