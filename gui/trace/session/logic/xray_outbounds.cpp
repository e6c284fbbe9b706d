#include "gui/trace/session/logic/xray_outbounds.h"

#include <nlohmann/json.hpp>

#include "common/format.h"
#include "common/json_reading.h"
#include "gui/settings/json_members.h"
#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

using nlohmann::json;

// What is absent reads as null, which has no members in turn.
const json kAbsent;

const json& json_member(const json& value, std::string_view name) {
    const json* member = json_value_at(value, name);
    return member ? *member : kAbsent;
}

const json& json_first_element(const json& value, std::string_view name) {
    const auto elements = json_elements_at(value, name);
    return elements.empty() ? kAbsent : elements.front();
}

// Ports come as strings and as numbers.
std::string json_text(const json& value, std::string_view name) {
    const json& member = json_member(value, name);
    if (member.is_number_unsigned()) return std::to_string(member.get<uint64_t>());
    if (member.is_number_integer()) return std::to_string(member.get<int64_t>());
    if (member.is_number_float()) return common::format("%g", member.get<double>());
    return json_string_at(value, name);
}

std::string or_else(const std::string& text, const std::string& fallback) {
    return text.empty() ? fallback : text;
}

template <typename Visit>
void for_each_server_outbound(std::string_view configuration, Visit visit) {
    const json document = common::parse_json(configuration);
    for (const json& outbound : json_elements_at(document, "outbounds")) {
        const std::string protocol = json_text(outbound, "protocol");
        const bool stays_local =
            protocol == "freedom" || protocol == "blackhole" || protocol == "dns" || protocol == "loopback";
        if (!stays_local) visit(outbound);
    }
}

std::string host_port_text(const std::string& host, const std::string& port) {
    return (contains(host, ":") && !host.starts_with('[') ? "[" + host + "]" : host) + ":" + port;
}

void add_endpoints(const json& settings, std::vector<std::string>& items) {
    const auto add_server = [&](const json& server) {
        const std::string address = json_text(server, "address");
        const std::string port = json_text(server, "port");
        if (!address.empty() && !port.empty()) items.push_back(host_port_text(address, port));
    };
    for (const json& server : json_elements_at(settings, "vnext")) add_server(server);
    for (const json& server : json_elements_at(settings, "servers")) add_server(server);
    add_server(settings);
    for (const json& peer : json_elements_at(settings, "peers")) {
        if (std::string item = json_text(peer, "endpoint"); !item.empty()) items.push_back(std::move(item));
    }
}

const json& first_server(const json& settings) {
    for (const char* list : {"vnext", "servers"}) {
        if (const json& server = json_first_element(settings, list); server.is_object()) return server;
    }
    return settings;
}

std::string xray_outbound_text(const json& outbound) {
    const json& settings = json_member(outbound, "settings");
    const json& server = first_server(settings);
    const json& stream = json_member(outbound, "streamSettings");
    const std::string address =
        or_else(json_text(server, "address"), json_text(json_first_element(settings, "peers"), "endpoint"));
    const std::string port = json_text(server, "port");
    const std::string flow = or_else(json_text(json_first_element(server, "users"), "flow"), json_text(server, "flow"));

    std::string text = or_else(json_text(outbound, "tag"), "-") + ": " + json_text(outbound, "protocol") + " " +
                       or_else(json_text(stream, "network"), "tcp") + "+" +
                       or_else(json_text(stream, "security"), "none");
    if (!flow.empty()) text += " " + flow;
    if (json_flag_at(json_member(outbound, "mux"), "enabled")) text += " mux";
    if (!address.empty()) text += " " + address + (port.empty() ? "" : ":" + port);
    return text;
}

}  // namespace

std::string xray_endpoints(std::string_view configuration) {
    std::vector<std::string> items;
    for_each_server_outbound(configuration,
                             [&](const json& outbound) { add_endpoints(json_member(outbound, "settings"), items); });
    return common::join(items, ",");
}

std::vector<std::string> xray_outbound_texts(std::string_view configuration) {
    std::vector<std::string> texts;
    for_each_server_outbound(configuration, [&](const json& outbound) {
        if (!json_text(outbound, "protocol").empty()) texts.push_back(xray_outbound_text(outbound));
    });
    return texts;
}

std::string host_in_outbound_texts(std::string_view texts, const std::string& tag) {
    for (std::string_view text : common::split(texts, ';')) {
        text = common::trim(text);
        if (!text.starts_with(tag + ": ")) continue;
        const std::string_view server = after_last(text, " ").value_or(text);
        if (!is_digit_text(after_last(server, ":").value_or(""))) break;
        return std::string(without_brackets(before_last(server, ":")));
    }
    return {};
}

}  // namespace trace
