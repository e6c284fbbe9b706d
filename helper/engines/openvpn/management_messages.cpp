#include "helper/engines/openvpn/management_messages.h"

#include <algorithm>

#include "common/text.h"
#include "helper/engines/file/values.h"
#include "helper/engines/openvpn/configuration.h"

namespace lumrel {
namespace {

using common::consume;
using std::string_view;
using kind = management_message::kind;

enum state_field : size_t { kTime, kName, kDetail, kTunnelAddress, kServerAddress, kServerPort, kFieldCount };

std::string text_before(string_view text, string_view end) {
    return std::string(text.substr(0, text.find(end)));
}

management_message parse_password(string_view text) {
    if (consume(text, "Need '")) return {.type = kind::need_credentials, .text = text_before(text, "'")};
    if (consume(text, "Verification Failed: '")) {
        const std::string realm = text_before(text, "'");
        return {.type = kind::failure,
                .text = realm == "Auth" ? "Authentication failed: the server refused the user name or password"
                                        : "Authentication failed: " + realm};
    }
    return {};
}

management_message parse_state(string_view text) {
    auto fields = common::split(text, ',');
    fields.resize(kFieldCount);
    const auto is_name_character = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!common::parse_integer<uint64_t>(fields[kTime]) || fields[kName].size() < 2 ||
        !std::ranges::all_of(fields[kName], is_name_character)) {
        return {};
    }
    if (fields[kName] == "EXITING") {
        return {.type = kind::failure, .text = "OpenVPN is exiting: " + std::string(fields[kDetail])};
    }
    // A tunnel whose address or routes are missing would let the traffic pass by while it looks connected.
    if (fields[kName] == "CONNECTED" && fields[kDetail].ends_with("ERROR")) {
        return {.type = kind::failure, .text = "OpenVPN could not set the tunnel up: " + std::string(fields[kDetail])};
    }
    const auto port = common::parse_port(fields[kServerPort]);
    return {.type = kind::state,
            .text = std::string(fields[kName]),
            .tunnel_address = std::string(fields[kTunnelAddress]),
            .endpoint = port && is_host(fields[kServerAddress]) ? host_port_text(fields[kServerAddress], *port) : ""};
}

management_message parse_byte_count(string_view text) {
    auto fields = common::split(text, ',');
    fields.resize(2);
    const auto in = common::parse_integer<uint64_t>(fields[0]);
    const auto out = common::parse_integer<uint64_t>(fields[1]);
    if (!in || !out) return {};
    return {.type = kind::byte_count, .bytes_in = *in, .bytes_out = *out};
}

}  // namespace

management_message parse_management_line(string_view line) {
    if (line.starts_with(">HOLD:")) return {.type = kind::hold};
    if (line.starts_with(">PROXY:")) return {.type = kind::need_proxy};
    if (consume(line, ">PASSWORD:")) return parse_password(line);
    if (consume(line, ">FATAL:")) return {.type = kind::failure, .text = std::string(line)};
    if (consume(line, ">BYTECOUNT:")) return parse_byte_count(line);
    if (consume(line, "SUCCESS: pid="))
        return {.type = kind::pid, .pid = common::parse_integer<uint32_t>(line).value_or(0)};

    constexpr string_view kDeviceLine = ",TUN/TAP device ";
    if (const size_t at = line.find(kDeviceLine); at != string_view::npos && line.ends_with(" opened")) {
        return {.type = kind::device, .text = text_before(line.substr(at + kDeviceLine.size()), " ")};
    }
    consume(line, ">STATE:");  // the answer to "state" is the same line without it
    return parse_state(line);
}

std::optional<std::string> credentials_answer(string_view realm, string_view user, string_view password) {
    if (has_control_character(user) || has_control_character(password)) return std::nullopt;
    const std::string quoted_realm = " " + openvpn_quoted(realm) + " ";
    return "username" + quoted_realm + openvpn_quoted(user) + "\npassword" + quoted_realm + openvpn_quoted(password) +
           "\n";
}

std::string proxy_answer(const proxy_entry* proxy) {
    if (!proxy || !is_host(proxy->host)) return "proxy NONE\n";
    const char* type = proxy->kind == proxy_kind::socks ? "SOCKS" : "HTTP";
    return std::string("proxy ") + type + " " + proxy->host + " " + std::to_string(proxy->port) + "\n";
}

}  // namespace lumrel
