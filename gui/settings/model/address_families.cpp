#include "gui/settings/model/address_families.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/json_reading.h"
#include "common/text.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/json_members.h"

using nlohmann::json;

namespace {

constexpr AddressFamilies kDefaultFamilies{.ipv4 = true};

AddressFamilies openvpn_families(const PropertyList& properties) {
    AddressFamilies families;
    bool ipv4_by_default = true;
    for (const auto& property : properties) {
        if (property->disabled()) continue;
        const std::string_view value = property->value();
        if (property->key() == "remote") {
            const std::string_view host = value.substr(0, value.find(' '));
            if (is_ipv6_address(host)) {
                families.ipv6 = true;
                ipv4_by_default = false;
            } else if (is_ipv4_address(host)) {
                families.ipv4 = true;
            }
        } else if (property->key() == "proto") {
            ipv4_by_default = false;
            if (common::contains(value, "udp6") || common::contains(value, "tcp6")) {
                families.ipv6 = true;
            } else if (common::contains(value, "udp") || common::contains(value, "tcp")) {
                families.ipv4 = true;
            }
        }
    }
    families.ipv4 |= ipv4_by_default;
    return families;
}

bool is_ipv6_with_port(std::string_view address) {
    if (!address.empty()) address.remove_prefix(1);
    return std::ranges::count(address, ':') >= 2;
}

// For the engines whose remote end is a "host:port" under one key.
AddressFamilies host_port_families(const PropertyList& properties, std::string_view key) {
    AddressFamilies families;
    bool configured = false;
    for (const auto& property : properties) {
        if (property->disabled()) continue;
        configured = true;
        if (property->key() == key) (is_ipv6_with_port(property->value()) ? families.ipv6 : families.ipv4) = true;
    }
    return configured ? families : kDefaultFamilies;
}

AddressFamilies xray_families(const PropertyList& properties, const std::wstring& connection_name) {
    AddressFamilies families;
    for (const auto& property : properties) {
        if (property->blob().empty()) continue;
        const common::JsonReading configuration = common::read_json(property->blob());
        if (configuration.document.is_discarded()) {
            Logger::print(L"Cannot parse a configuration blob of connection %s for its address families: %s",
                          connection_name.c_str(), utf8_to_wstring(configuration.failure).c_str());
        } else if (const json* outbounds = json_value_at(configuration.document, "outbounds")) {
            collect_address_families(*outbounds, "address", families);
        }
    }
    return families;
}

}  // namespace

AddressFamilies address_families_of(ConnectionType type, const PropertyList& properties,
                                    const std::wstring& connection_name) {
    switch (type) {
        case ConnectionType::OpenVPN: return openvpn_families(properties);
        case ConnectionType::Sirrow: return host_port_families(properties, "connect");
        case ConnectionType::Shadowsocks: return host_port_families(properties, "remote");
        case ConnectionType::Xray: return xray_families(properties, connection_name);
        default: return kDefaultFamilies;
    }
}

void collect_address_families(const json& value, std::string_view key, AddressFamilies& families) {
    // No recursion: the API server chooses the depth.
    std::vector<const json*> pending{&value};
    while (!pending.empty()) {
        const json& current = *pending.back();
        pending.pop_back();
        if (!current.is_structured()) continue;
        if (const auto address = json_as_string(json_value_at(current, key))) {
            (split_string(*address, ':').size() >= 3 ? families.ipv6 : families.ipv4) = true;
        }
        for (const json& child : current) pending.push_back(&child);
    }
}
