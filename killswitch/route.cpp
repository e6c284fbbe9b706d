#include "killswitch/route.h"

#include "common/format.h"

namespace killswitch {
namespace {

std::string route_protocol_name(uint32_t protocol) {
    switch (protocol) {
        case 2: return "Local";
        case kProtocolNetMgmt: return "NetMgmt";
        case 4: return "Icmp";
        case 8: return "Rip";
        case 19: return "Dhcp";
        default: return "proto" + std::to_string(protocol);
    }
}

}  // namespace

bool same_route(const Route& left, const Route& right) {
    return left.luid == right.luid && left.prefix_length == right.prefix_length &&
           left.destination == right.destination && left.next_hop == right.next_hop;
}

std::string route_to_text(const Route& route) {
    return common::format("%s/%d via %s if %u metric %u %s", route.destination.text().c_str(), route.prefix_length,
                          route.next_hop.text().c_str(), route.interface_index, route.metric,
                          route_protocol_name(route.protocol).c_str());
}

}  // namespace killswitch
