#include "helper/engines/drovel/upstream.h"

#include <algorithm>
#include <array>

#include "common/base64.h"
#include "common/text.h"
#include "common/valid_names.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

using std::string_view;

constexpr size_t kLongestTableName = 63;
constexpr std::array<string_view, 4> kSchemes = {"http", kSirrowScheme, "socks5", kShadowsocksScheme};
constexpr std::array<string_view, 14> kPlainOptions = {
    "ipv4_connectivity", "ipv6_connectivity", "cp_connection_failure_ttl",
    "cp_host_size",      "cp_vpn_size",       "cp_host_timeout",
    "cp_vpn_timeout",    "cp_tls_split_size", "cp_strict_tls",
    "cp_tls_padding",    "sni_hostname",      "ciphers",
    "embedded_cert",     "system_certs",
};

void read_options(upstream& remote, const config_contents& config, std::span<const string_view> options) {
    for (const string_view option : options) {
        const size_t equals = option.find('=');
        if (equals == string_view::npos) give_up("A server's option must read OPTION=VALUE");
        const std::string name = common::lower(option.substr(0, equals));
        const std::string value(option.substr(equals + 1));
        if (name == "cert_file" || name == "cert_blob") {
            require_secret(config, value);
            remote.certificate_secret = value;
        } else if (std::ranges::find(kPlainOptions, name) == kPlainOptions.end()) {
            lumrel_log(kOrdinary, "Ignoring unknown server option '%s'", name.c_str());
        } else if (!value.empty()) {
            remote.options.emplace(name, value);
        }
    }
}

host_port read_server(string_view text) {
    auto server = parse_host_port(text);
    if (!server) give_up("A server must read HOST:PORT");
    return *server;
}

// Removes and returns what stands before `position`, and drops the `separator_length` characters there.
string_view cut(string_view& text, size_t position, size_t separator_length = 1) {
    const string_view front = text.substr(0, position);
    text.remove_prefix(std::min(front.size() + separator_length, text.size()));
    return front;
}

std::string percent_encoded(string_view value) {
    std::string encoded;
    for (const char c : value) {
        const bool is_plain = common::is_letter(c) || common::is_digit(c) || c == '-' || c == '.' || c == '_';
        encoded += is_plain ? std::string(1, c) : common::format("%%%02X", static_cast<unsigned char>(c));
    }
    return encoded;
}

// In "name:1?x@server:443" drovel would see the host "name", its port and a query.
bool could_pass_for_server(string_view credentials) {
    const string_view front = credentials.substr(0, credentials.find_first_of("/?#"));
    return credentials.find_first_of("?#") != string_view::npos && common::contains(front, ":") &&
           common::parse_integer<uint16_t>(front.substr(front.rfind(':') + 1));
}

// drovel takes everything up to the URI's last "@" as it stands, and ends a value at a comma.
std::string user_information(const upstream& remote) {
    if (remote.user.empty() && remote.password.empty() && remote.scheme != kShadowsocksScheme) return "";
    if (remote.user.empty()) give_up("The connection has no user name or cipher");
    const std::string credentials = remote.user + ":" + remote.password;
    if (has_control_character(credentials) || common::contains(credentials, ",") ||
        common::contains(remote.user, ":")) {
        give_up("The credentials cannot be passed on: they hold a comma or a control character, or the name a colon");
    }
    if (could_pass_for_server(credentials)) give_up("The credentials cannot be passed on: they read like a URI");
    return credentials + "@";
}

}  // namespace

upstream parse_server_line(const config_contents& config, string_view scheme, string_view text) {
    const auto [server, options] = split_first_word(text);
    upstream remote{.scheme = std::string(scheme), .server = read_server(server)};
    read_options(remote, config, common::words(options));
    return remote;
}

upstream parse_alt_dest(const config_contents& config, const alt_dest& entry) {
    if (!common::is_valid_label(entry.first, kLongestTableName)) give_up("An altdest has an invalid table name");
    string_view uri = entry.second;
    upstream remote{.table = entry.first, .scheme = std::string(cut(uri, uri.find("://"), 3))};
    if (std::ranges::find(kSchemes, remote.scheme) == kSchemes.end()) give_up("An altdest has an unknown scheme");
    if (const size_t at = uri.rfind('@'); at != string_view::npos) {
        string_view credentials = cut(uri, at);
        remote.user = cut(credentials, credentials.find(':'));
        remote.password = credentials;
    }
    remote.server = read_server(common::trim(cut(uri, uri.find('?')), "/"));
    read_options(remote, config, common::words(uri, "&"));
    return remote;
}

void complete_options(upstream& remote, const config_contents& config, const secret_reader& read_secret) {
    if (config.flags.has(config_flag::no_ipv4)) remote.options["ipv4_connectivity"] = "0";
    if (config.flags.has(config_flag::no_ipv6)) remote.options["ipv6_connectivity"] = "0";
    if (remote.scheme != kSirrowScheme) return;

    remote.options.emplace("sni_hostname", remote.server.host);
    if (config.flags.has(config_flag::system_certificates)) remote.options.emplace("system_certs", "yes");
    if (!remote.certificate_secret.empty()) {
        const std::string certificates = read_secret(remote.certificate_secret);
        remote.options["embedded_cert"] = common::base64_encode(common::as_bytes(certificates));
    }
}

std::string upstream_uri(const upstream& remote) {
    std::vector<std::string> options;
    options.reserve(remote.options.size());
    for (const auto& [name, value] : remote.options) options.push_back(name + "=" + percent_encoded(value));
    return remote.scheme + "://" + user_information(remote) + host_port_text(remote.server.host, remote.server.port) +
           (options.empty() ? "/" : "/?") + common::join(options, "&");
}

}  // namespace lumrel
