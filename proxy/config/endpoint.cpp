#include "proxy/config/endpoint.h"

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"
#include "proxy/base/uri.h"
#include "proxy/net/socket.h"

namespace drovel {
namespace {

std::optional<endpoint> read_host_and_port(std::string_view text) {
    const bool secure = common::starts_with_ignoring_case(text, "https://");
    if (secure || common::starts_with_ignoring_case(text, "http://")) {
        const auto uri = parse_uri(text);
        if (!uri) return std::nullopt;
        return endpoint{.text = std::string(text), .port = uri->port.value_or(secure ? 443 : 80)};
    }
    const Cut sides = cut_last(text, ':');
    const auto port = leading_number(sides.after);
    if (!port || *port < 0 || *port > UINT16_MAX) return std::nullopt;
    return endpoint{.text = std::string(sides.before), .port = static_cast<uint16_t>(*port)};
}

AddressList read_literals(std::string_view list) {
    AddressList addresses;
    for (const std::string_view piece : common::split(list, ';')) {
        const auto address = IpAddress::parse(piece);
        if (!address) return {};
        addresses.push_back({*address});
    }
    return addresses;
}

AddressList ask_system_resolver(const std::string& host) {
    if (const auto literal = IpAddress::parse(host)) return {{*literal}};

    evutil_addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = EVUTIL_AI_PASSIVE | EVUTIL_AI_ADDRCONFIG;
    const char* name = common::equals_ignoring_case(host, "any") ? nullptr : host.c_str();
    common::Owner<evutil_addrinfo*, evutil_freeaddrinfo> answers;
    if (const int error = evutil_getaddrinfo(name, "0", &hints, answers.put()); error != 0) {
        log_error(nullptr, "Failed to resolve '%s': '%s'", host.c_str(), evutil_gai_strerror(error));
        return {};
    }
    AddressList addresses;
    for (const evutil_addrinfo* answer = answers.get(); answer; answer = answer->ai_next) {
        if (const auto address = from_native(answer->ai_addr)) addresses.push_back(*address);
    }
    return addresses;
}

}  // namespace

std::optional<endpoint> resolve_endpoint(std::string_view value) {
    std::string text(value);
    std::erase_if(text, [](char c) { return c == '[' || c == ']'; });
    const auto [host_and_port, literals, has_literals] = cut(text, ';');
    auto result = read_host_and_port(host_and_port);
    if (!result) return std::nullopt;
    result->addresses = has_literals ? read_literals(literals) : ask_system_resolver(result->text);
    if (result->addresses.empty()) return std::nullopt;
    address_list_set_port(result->addresses, result->port);
    return result;
}

}  // namespace drovel
