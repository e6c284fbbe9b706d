#include "gui/trace/session/logic/connection_texts.h"

#include <algorithm>

#include "gui/trace/session/logic/xray_outbounds.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr std::string_view kOpenVpnPort = "1194";

std::vector<std::string_view> parts_of(const Property& property) {
    return common::split(common::trim(property.value()), ' ');
}

std::string openvpn_endpoint(const Property& remote) {
    const auto parts = parts_of(remote);
    return std::string(parts[0]).append(":").append(parts.size() > 1 ? parts[1] : kOpenVpnPort);
}

std::string endpoints_of(ConnectionType type, const Property& property) {
    switch (type) {
        case ConnectionType::OpenVPN: return property.key() == "remote" ? openvpn_endpoint(property) : "";
        case ConnectionType::Sirrow: return property.key() == "connect" ? property.value() : "";
        case ConnectionType::Shadowsocks: return property.key() == "remote" ? property.value() : "";
        case ConnectionType::Xray: return xray_endpoints(property.blob());
        default: return {};
    }
}

std::string openvpn_protocol(const PropertyList& properties) {
    for (const auto& property : properties) {
        if (property->disabled()) continue;
        const auto parts = parts_of(*property);
        if (property->key() == "proto" && !parts[0].empty()) return std::string(parts[0]);
        if (property->key() == "remote" && parts.size() > 2 && !parts[2].empty()) return std::string(parts[2]);
    }
    return "udp";
}

std::string xray_transports(const PropertyList& properties) {
    std::vector<std::string> texts;
    for (const auto& property : properties) {
        if (!property->disabled()) std::ranges::move(xray_outbound_texts(property->blob()), std::back_inserter(texts));
    }
    return common::join(texts, "; ");
}

}  // namespace

std::string state_name(ConnectionState state) {
    switch (state) {
        case ConnectionState::NotConnected: return "disconnected";
        case ConnectionState::Disconnecting: return "disconnecting";
        case ConnectionState::Starting:
        case ConnectionState::Connecting: return "connecting";
        case ConnectionState::Connected: return "connected";
        case ConnectionState::Unavailable: return "unavailable";
        case ConnectionState::Suspending: return "suspending";
        case ConnectionState::Suspended: return "suspended";
        case ConnectionState::Failed: return "failed";
        case ConnectionState::Cancelling:
        case ConnectionState::Cancelled: return "cancelled";
    }
    return "unknown";
}

std::string type_name(ConnectionType type) {
    switch (type) {
        case ConnectionType::OpenVPN: return "openvpn";
        case ConnectionType::Sirrow: return "sirrow";
        case ConnectionType::Shadowsocks: return "shadowsocks";
        case ConnectionType::DNS: return "dns";
        case ConnectionType::Xray: return "xray";
        default: return "none";
    }
}

std::string one_line(std::string text) {
    std::ranges::replace_if(
        text, [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

std::string filter_endpoints(std::string_view text) {
    std::vector<std::string_view> kept;
    for (std::string_view item : common::split(text, ',')) {
        item = common::trim(item);
        if (!before_last(item, ":").empty() && is_digit_text(after_last(item, ":").value_or(""))) kept.push_back(item);
    }
    return common::join(kept, ",");
}

std::string configured_endpoints(ConnectionType type, const PropertyList& properties) {
    std::vector<std::string> items;
    for (const auto& property : properties) {
        if (!property->disabled()) items.push_back(endpoints_of(type, *property));
    }
    return filter_endpoints(common::join(items, ","));
}

std::string transport_text(ConnectionType type, const PropertyList& properties) {
    if (type == ConnectionType::OpenVPN) return "openvpn " + openvpn_protocol(properties);
    return type == ConnectionType::Xray ? xray_transports(properties) : type_name(type);
}

}  // namespace trace
