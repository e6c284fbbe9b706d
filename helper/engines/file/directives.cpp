#include "helper/engines/file/directives.h"

#include <map>

#include "common/ip_range.h"
#include "common/text.h"
#include "common/valid_names.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/service/library/log.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

using common::IpAddress;
using std::string_view;
namespace word = ipc::directive;

constexpr uint32_t kSmallestMtu = 576;
constexpr uint32_t kLargestMtu = 9000;
constexpr size_t kLongestPacUrl = 511;

// Each returns false, and changes nothing, for an invalid value.
using directive_reader = bool (*)(config_contents&, string_view value);

template <config_flag Flag>
bool set_flag(config_contents& config, string_view value) {
    if (value.empty()) config.flags.set(Flag);
    return value.empty();
}

bool is_specific_address(string_view value) {
    const auto address = IpAddress::parse(value);
    return address && !address->is_unspecified();
}

template <std::string config_contents::*Field, bool IsV6>
bool set_address(config_contents& config, string_view value) {
    if (!is_specific_address(value) || common::contains(value, ":") != IsV6) return false;
    config.*Field = value;
    return true;
}

bool set_name(config_contents& config, string_view value) {
    if (!config.name.empty()) give_up("The configuration is named twice");
    if (!common::is_valid_file_name(value)) give_up("Invalid configuration name '%s'", std::string(value).c_str());
    config.name = value;
    return true;
}

bool add_secret(config_contents& config, string_view value) {
    if (!common::is_valid_file_name(value)) give_up("Invalid secret name '%s'", std::string(value).c_str());
    config.secrets.emplace_back(value);
    return true;
}

bool set_mtu(config_contents& config, string_view value) {
    const auto mtu = common::parse_integer<uint32_t>(value);
    if (!mtu || *mtu < kSmallestMtu || *mtu > kLargestMtu) return false;
    config.mtu = *mtu;
    config.flags.set(config_flag::mtu_given);
    return true;
}

bool add_dns(config_contents& config, string_view value) {
    if (!is_specific_address(value)) return false;
    config.dns_servers.emplace_back(value);
    return true;
}

bool add_bypass_dns(config_contents& config, string_view value) {
    if (!is_specific_address(value)) return false;
    config_add_bypass_dns(config, value);
    return true;
}

bool add_accept(config_contents& config, string_view value) {
    if (!is_specific_address(value)) return false;
    config_add_accept(config, {.host = std::string(value)});
    return true;
}

bool add_skip(config_contents& config, string_view value) {
    if (!common::IpRange::parse(value)) return false;
    config_add_skip(config, {.host = std::string(value)});
    return true;
}

bool add_forced_white(config_contents& config, string_view value) {
    if (!value.empty()) config_add_forced_white_entry(config, acl_kind::wlist, value);
    return !value.empty();
}

// An entry without a host stands for the engine's own listener.
template <proxy_kind Kind>
bool add_proxy(config_contents& config, string_view value) {
    const auto proxy = value.empty() ? host_port() : parse_host_port(value);
    if (proxy) config_add_proxy(config, {.kind = Kind, .host = proxy->host, .port = proxy->port});
    return proxy.has_value();
}

bool add_pac(config_contents& config, string_view value) {
    const bool is_url = (value.starts_with("http://") || value.starts_with("https://")) &&
                        value.size() <= kLongestPacUrl && value.find_first_of(" \t\"") == string_view::npos;
    if (!value.empty() && !is_url) return false;
    config_add_proxy(config, {.kind = proxy_kind::pac, .pac_url = std::string(value)});
    return true;
}

const std::map<string_view, directive_reader>& directive_readers() {
    static const std::map<string_view, directive_reader> readers = {
        {word::kName, set_name},
        {word::kSecret, add_secret},
        {word::kBypass, config_add_bypass_rule},
        {word::kBypassDns, add_bypass_dns},
        {word::kDns, add_dns},
        {word::kIpv4, set_address<&config_contents::ipv4, false>},
        {word::kIpv6, set_address<&config_contents::ipv6, true>},
        {word::kSendThroughIpv4, set_address<&config_contents::sendthrough_ipv4, false>},
        {word::kSendThroughIpv6, set_address<&config_contents::sendthrough_ipv6, true>},
        {word::kMtu, set_mtu},
        {word::kAccept, add_accept},
        {word::kSkip, add_skip},
        {word::kForceWhite, add_forced_white},
        {word::kAltDest, config_add_alt_dest},
        {word::kSetProxy, add_proxy<proxy_kind::both>},
        {word::kSetHttpProxy, add_proxy<proxy_kind::http>},
        {word::kSetSocksProxy, add_proxy<proxy_kind::socks>},
        {word::kSetPac, add_pac},
        {word::kRouter, set_flag<config_flag::router>},
        {word::kDebug, set_flag<config_flag::debug>},
        {word::kOmitSystemProxy, set_flag<config_flag::omit_system_proxy>},
        {word::kBlockDnsOverride, set_flag<config_flag::block_dns_override>},
        {word::kAllowExternal, set_flag<config_flag::allow_external>},
        {word::kNoIpv4, set_flag<config_flag::no_ipv4>},
        {word::kNoIpv6, set_flag<config_flag::no_ipv6>},
        {word::kIgnoreHostsFile, set_flag<config_flag::ignore_hosts_file>},
        {word::kShowRoutingDecisions, set_flag<config_flag::show_routing_decisions>},
        {word::kLocalDnsOnly, set_flag<config_flag::local_dns_only>},
        {word::kTunMode, set_flag<config_flag::tun_mode>},
        {word::kDisableIpv6, set_flag<config_flag::disable_ipv6>},
        {word::kTraceConnections, set_flag<config_flag::trace_connections>},
        {word::kSystemCertificates, set_flag<config_flag::system_certificates>},
    };
    return readers;
}

}  // namespace

void apply_directive(config_contents& config, string_view text) {
    const auto [name, value] = split_first_word(text);
    const auto reader = directive_readers().find(name);
    if (reader == directive_readers().end()) {
        lumrel_log(kOrdinary, "Ignoring unknown directive '%s'", std::string(name).c_str());
    } else if (!reader->second(config, value)) {
        const bool may_hold_password = common::contains(value, "@");
        lumrel_log(kOrdinary, "Ignoring invalid value '%s' of '%s' directive",
                   may_hold_password ? "..." : std::string(value).c_str(), std::string(name).c_str());
    }
}

}  // namespace lumrel
