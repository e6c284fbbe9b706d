#include "gui/settings/model/remote_endpoint.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "common/json_reading.h"
#include "common/text.h"
#include "gui/runtime/text.h"
#include "gui/settings/json_members.h"

using nlohmann::json;

namespace {

// The port that a text begins with, as in " 443" or "443 udp".
std::optional<uint16_t> leading_port(std::string_view text) {
    text = common::trim(text);
    common::consume(text, "+");
    return common::parse_port(text.substr(0, text.find_first_not_of("0123456789")));
}

RemoteEndpoint endpoint(std::string_view host, std::optional<uint16_t> port) {
    if (!port) return {};
    return {std::string(host), *port, true};
}

RemoteEndpoint openvpn_endpoint(const PropertyList& properties) {
    std::string host;
    uint16_t port = 0;
    for (const auto& property : properties) {
        if (property->key() == "remote") {
            const std::vector<std::string> pieces = split_string(property->value(), ' ');
            host = pieces.front();
            if (pieces.size() > 1) port = leading_port(pieces[1]).value_or(port);
        } else if (property->key() == "port") {
            port = leading_port(property->value()).value_or(port);
        }
        if (!host.empty() && port != 0) return endpoint(host, port);
    }
    return {};
}

RemoteEndpoint host_port_endpoint(const PropertyList& properties, std::string_view key) {
    for (const auto& property : properties) {
        if (property->key() != key) continue;
        const std::string_view value = property->value();
        if (RemoteEndpoint found = parse_host_port(value.substr(0, value.find(' '))); found.valid) return found;
    }
    return {};
}

RemoteEndpoint xray_endpoint(const PropertyList& properties) {
    std::string configuration;
    for (const auto& property : properties) configuration += property->blob();
    const RemoteEndpoint found = xray_proxy_endpoint(common::parse_json(configuration));
    return found.host.empty() ? RemoteEndpoint{} : found;
}

// A number or its digits as a string.
std::optional<uint16_t> json_port_number(const json* value) {
    if (const auto number = json_as_int64(value)) return common::parse_port(std::to_string(*number));
    return common::parse_port(json_as_string(value).value_or(""));
}

RemoteEndpoint xray_outbound_endpoint(const json& outbound) {
    const json* settings = json_value_at(outbound, "settings");
    if (!settings) return {};
    for (const std::string_view list : {"vnext", "servers"}) {
        for (const json& entry : json_elements_at(*settings, list)) {
            const auto address = json_as_string(json_value_at(entry, "address"));
            const auto port = json_port_number(json_value_at(entry, "port"));
            if (address && port) return endpoint(*address, port);
        }
    }
    return {};
}

}  // namespace

RemoteEndpoint remote_endpoint_of(ConnectionType type, const PropertyList& properties) {
    switch (type) {
        case ConnectionType::OpenVPN: return openvpn_endpoint(properties);
        case ConnectionType::Sirrow: return host_port_endpoint(properties, "connect");
        case ConnectionType::Shadowsocks: return host_port_endpoint(properties, "remote");
        case ConnectionType::Xray: return xray_endpoint(properties);
        default: return {};
    }
}

RemoteEndpoint parse_host_port(std::string_view text) {
    if (common::consume(text, "[")) {
        const std::string_view host = text.substr(0, text.find(']'));
        text.remove_prefix(host.size());
        return common::consume(text, "]:") ? endpoint(host, leading_port(text)) : RemoteEndpoint{};
    }
    const std::vector<std::string_view> pieces = common::split(text, ':');
    if (pieces.size() != 2 || pieces[0].empty()) return {};
    return endpoint(pieces[0], leading_port(pieces[1]));
}

RemoteEndpoint xray_proxy_endpoint(const json& configuration) {
    for (const bool tagged_only : {true, false}) {
        for (const json& outbound : json_elements_at(configuration, "outbounds")) {
            if (tagged_only && json_string_at(outbound, "tag") != "proxy") continue;
            if (RemoteEndpoint found = xray_outbound_endpoint(outbound); found.valid) return found;
        }
    }
    return {};
}
