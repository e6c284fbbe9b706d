#include "gui/trace/text/endpoint.h"

#include "gui/trace/text/scan.h"

namespace trace {

std::string endpoint_text(std::string_view host, int port) {
    const std::string name(host);
    return (contains(host, ":") ? "[" + name + "]" : name) + ":" + std::to_string(port);
}

std::optional<endpoint> split_endpoint(std::string_view text) {
    constexpr size_t kLongestPort = 5;
    const std::string_view separator = consume(text, "[") ? "]:" : ":";
    const std::string_view host = before(text, separator);
    const std::string_view port = after(text, separator).value_or("");
    if (host.empty() || !is_digit_text(port) || port.size() > kLongestPort) return std::nullopt;
    return endpoint{std::string(host), leading_integer(port)};
}

std::string_view without_brackets(std::string_view host) {
    return host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
}

std::optional<common::IpAddress> parse_host_address(std::string_view host) {
    return common::IpAddress::parse(contains(host, ":") ? without_brackets(host) : host);
}

}  // namespace trace
