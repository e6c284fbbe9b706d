#include "helper/engines/openvpn/allowed_options.h"

#include <algorithm>

#include "common/text.h"

namespace lumrel {
namespace {

using std::string_view;
using arguments = std::span<const std::string>;

// Harmless whatever their arguments. "scramble" and "port-hop" belong to the providers' builds of OpenVPN.
constexpr string_view kPlainOptions =
    // the server and the way there
    "client pull tls-client remote remote-random remote-random-hostname proto proto-force port rport lport bind nobind "
    "local float resolv-retry connect-retry connect-retry-max connect-timeout server-poll-timeout http-proxy-option "
    "scramble port-hop sndbuf rcvbuf socket-flags tcp-nodelay fast-io disable-dco "
    // keeping the connection
    "keepalive ping ping-exit ping-restart ping-timer-rem inactive session-timeout explicit-exit-notify persist-key "
    "persist-tun persist-remote-ip persist-local-ip hand-window tran-window tls-timeout tls-exit reneg-sec reneg-bytes "
    "reneg-pkts replay-window "
    // cryptography and identity
    "auth auth-nocache auth-retry cipher data-ciphers data-ciphers-fallback ncp-ciphers key-direction tls-cipher "
    "tls-ciphersuites tls-groups tls-cert-profile tls-version-min tls-version-max ecdh-curve remote-cert-tls "
    "remote-cert-ku remote-cert-eku ns-cert-type verify-x509-name verify-hash peer-fingerprint push-peer-info "
    "compress comp-lzo comp-noadapt allow-compression "
    // the tunnel and its routes
    "topology ifconfig ifconfig-ipv6 ifconfig-nowarn tun-ipv6 tun-mtu tun-mtu-extra tun-mtu-max link-mtu mssfix "
    "fragment mtu-disc route route-ipv6 route-gateway route-ipv6-gateway route-metric route-delay route-method "
    "route-nopull redirect-gateway redirect-private allow-pull-fqdn pull-filter block-ipv6 block-outside-dns "
    "register-dns ip-win32 windows-driver "
    // the log
    "verb mute mute-replay-warnings ignore-unknown-option";

constexpr string_view kFileOptions = "ca cert key pkcs12 extra-certs crl-verify tls-auth tls-crypt tls-crypt-v2 secret";

// Plain options that the helper reads for itself: the servers that it reports and routes, and the gateway flag.
constexpr string_view kRecordedOptions = "remote port rport redirect-gateway";

bool is_among(string_view name, string_view list) {
    const auto names = common::words(list);
    return std::ranges::find(names, name) != names.end();
}

// OpenVPN hands these to netsh and wmic.
bool is_address_or_name(string_view word) {
    return std::ranges::all_of(word, [](char c) {
        return common::is_letter(c) || common::is_digit(c) || c == '.' || c == ':' || c == '-' || c == '_';
    });
}

bool is_tun_device(string_view name) {
    return common::consume(name, "tun") && std::ranges::all_of(name, common::is_digit);
}

bool are_file_arguments(string_view name, arguments given) {
    const bool takes_direction = name == "tls-auth" || name == "secret";
    return given.size() == 1 || (given.size() == 2 && takes_direction && (given[1] == "0" || given[1] == "1"));
}

}  // namespace

bool is_openvpn_file_option(string_view name) {
    return is_among(name, kFileOptions);
}

bool is_openvpn_block_option(string_view name) {
    return is_openvpn_file_option(name) || name == "peer-fingerprint";
}

bool is_allowed_openvpn_option(std::span<const std::string> words) {
    if (words.empty()) return false;
    const std::string& name = words.front();
    const arguments given = words.subspan(1);

    if (is_openvpn_file_option(name)) return are_file_arguments(name, given);
    if (name == "dev" || name == "dev-type") return given.size() == 1 && is_tun_device(given[0]);
    if (name == "dhcp-option") return std::ranges::all_of(given, is_address_or_name);
    // One more argument would be a file whose contents go to the network.
    if (name == "auth-user-pass") return given.empty();
    if (name == "http-proxy" || name == "socks-proxy") return given.size() <= 2;
    if (name == "setenv") {
        if (given.size() == 2 && given[0].starts_with("UV_")) return is_address_or_name(given[0]);
        // "setenv opt" makes the option behind it optional. Hidden there, one that the helper reads would pass unread.
        return given.size() >= 2 && given[0] == "opt" && is_among(given[1], kPlainOptions) &&
               !is_among(given[1], kRecordedOptions);
    }
    return is_among(name, kPlainOptions);
}

}  // namespace lumrel
