#include "helper/engines/file/values.h"

#include <algorithm>

#include "common/text.h"
#include "helper/engines/error.h"

namespace lumrel {

word_and_rest split_first_word(std::string_view text) {
    text = common::trim(text);
    const size_t end = std::min(text.find_first_of(" \t"), text.size());
    return {text.substr(0, end), common::trim(text.substr(end))};
}

bool is_host(std::string_view text) {
    return common::IpAddress::parse(text) || bypass_rule_normalize(bypass_rule_type::exact_domain, text);
}

std::optional<host_port> parse_host_port(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    const auto port = common::parse_port(text.substr(colon + 1));
    if (!port || !is_host(host)) return std::nullopt;
    return host_port{std::string(host), *port};
}

std::string host_port_text(std::string_view host, uint16_t port) {
    const std::string name(host);
    return (common::contains(host, ":") ? "[" + name + "]" : name) + ":" + std::to_string(port);
}

bool has_control_character(std::string_view text) {
    return std::ranges::any_of(text, common::is_control);
}

bool can_reach_family(const config_contents& config, const common::IpAddress& address) {
    return !config.flags.has(address.is_v6 ? config_flag::no_ipv6 : config_flag::no_ipv4);
}

void require_secret(const config_contents& config, const std::string& file_name) {
    if (std::ranges::find(config.secrets, file_name) == config.secrets.end()) {
        give_up("The file '%s' is none of the configuration's secrets", file_name.c_str());
    }
}

}  // namespace lumrel
