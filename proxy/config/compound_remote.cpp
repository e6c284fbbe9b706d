#include "proxy/config/compound_remote.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "proxy/base/crypto.h"
#include "proxy/base/log.h"
#include "proxy/base/masking.h"
#include "proxy/base/parsing.h"
#include "proxy/base/uri.h"

namespace drovel {
namespace {

constexpr std::array kProtocolNames = {"direct", "http", "https", "shadowsocks", "socks5"};

// Credentials are written as they are, so an e-mail address or a Base64 password may confuse the parser.
// It may even succeed: "ann:12#x@host:443" reads as port 12 of the host "ann".
std::optional<Uri> parse_remote_uri(std::string_view text) {
    auto uri = parse_uri(text);
    if (uri && uri->port && !uri->path.empty() && !common::contains(uri->path, "@")) return uri;

    const size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return uri;
    const std::string_view scheme = text.substr(0, scheme_end + 3);
    const Cut sides = cut_last(text.substr(scheme.size()), '@');
    auto rest = sides.found ? parse_uri(std::string(scheme).append(sides.after)) : std::nullopt;
    if (!rest || (uri && !rest->port)) return uri;
    rest->user_information = sides.before;
    return rest;
}

bool read_protocol(compound_remote& remote, const std::string& scheme) {
    if (scheme.empty()) return log_failure("Compound remote has no scheme");
    const auto name = std::ranges::find(kProtocolNames, scheme);
    if (name == kProtocolNames.end()) return log_failure("Unsupported scheme '%s' in compound remote", scheme.c_str());
    remote.protocol = static_cast<Protocol>(name - kProtocolNames.begin());
    return true;
}

bool read_endpoint(compound_remote& remote, const Uri& uri, std::string_view text) {
    if (remote.protocol == Protocol::direct) return true;
    if (!uri.port) return log_failure("Compound remote has no port");
    auto resolved = resolve_endpoint(uri.host + ":" + std::to_string(*uri.port));
    if (!resolved) return log_failure("Cannot create endpoint with string %s", mask_user_information(text).c_str());
    remote.endpoint = std::move(*resolved);
    return true;
}

bool read_credentials(compound_remote& remote, const Uri& uri) {
    if (!uri.user_information) {
        return remote.protocol != Protocol::shadowsocks ||
               log_failure("Compound remote has no username/cipher + password combination");
    }
    const Cut sides = cut(*uri.user_information, ':');
    if (!sides.found) return log_failure("Compound remote has username, but no password");
    if (sides.before.empty()) return log_failure("Compound remote has password, but no username");
    remote.credentials = {std::string(sides.before), std::string(sides.after)};
    return true;
}

OptionalText find_option(const QueryOptions& query, std::string_view name) {
    const auto option = query.find(name);
    if (option == query.end()) return std::nullopt;
    return option->second;
}

bool option_is(const QueryOptions& query, std::string_view name, std::string_view word) {
    return common::equals_ignoring_case(find_option(query, name).value_or(""), word);
}

// Only a number switches a family on: "yes" means off.
bool read_connectivity(const QueryOptions& query, std::string_view name) {
    const auto value = find_option(query, name);
    return !value || (leading_number(*value).value_or(0) & 0xFF) != 0;
}

bool read_pool_options(pool_options& options, const QueryOptions& query) {
    enum Zero { stored, keeps_default };
    const auto read_number = [&]<typename Field>(std::string_view name, Field& field, long long most, Zero zero) {
        const auto value = find_option(query, name);
        if (!value) return true;
        const auto number = leading_number(*value);
        if (!number || *number < 0 || *number > most) {
            return log_failure("Compound remote has invalid %.*s%svalue", SPAN(name),
                               name == "cp_tls_split_size" ? "" : " ");
        }
        if (*number != 0 || zero == stored) field = static_cast<Field>(*number);
        return true;
    };
    options.ipv4_connectivity = read_connectivity(query, "ipv4_connectivity");
    options.ipv6_connectivity = read_connectivity(query, "ipv6_connectivity");
    options.cp_strict_tls = !option_is(query, "cp_strict_tls", "no");
    options.cp_tls_padding = option_is(query, "cp_tls_padding", "yes");
    return read_number("cp_connection_failure_ttl", options.cp_connection_failure_ttl, 86400, stored) &&
           read_number("cp_host_size", options.cp_host_size, 32, keeps_default) &&
           read_number("cp_vpn_size", options.cp_vpn_size, 32, keeps_default) &&
           read_number("cp_host_timeout", options.cp_host_timeout, 60, keeps_default) &&
           read_number("cp_vpn_timeout", options.cp_vpn_timeout, 60, keeps_default) &&
           read_number("cp_tls_split_size", options.cp_tls_split_size, 255, stored);
}

void read_certificate_source(TlsSettings& tls, const QueryOptions& query) {
    using enum CertificateSource;
    for (const auto& [name, source] :
         {std::pair{"cert_blob", blob}, {"cert_file", file}, {"embedded_cert", embedded}}) {
        if (const auto value = find_option(query, name)) {
            tls.source = source;
            tls.certificate = *value;
            return;
        }
    }
    tls.source = option_is(query, "system_certs", "yes") ? CA_SIGNED_AND_SYSTEM : CA_SIGNED;
}

bool connection_pool_tls_context_create(TlsSettings& tls, const QueryOptions& query, const DataTables& tables) {
    read_certificate_source(tls, query);
    tls.sni_hostname = find_option(query, "sni_hostname").value_or("");
    tls.ciphers = find_option(query, "ciphers");
    tls.context = tls_context_client_create(tls.source, tls.certificate, tls.ciphers, tables);
    return tls.context != nullptr;
}

// The user name is the cipher's. Of the password only the key is kept.
bool derive_shadowsocks_key(compound_remote& remote) {
    const Credentials credentials = *std::exchange(remote.credentials, std::nullopt);
    const auto cipher = ss_cipher_lookup(credentials.username);
    if (!cipher) {
        return log_failure("Compound remote uses unknown shadowsocks cipher method %s", credentials.username.c_str());
    }
    const auto key = evp_bytes_to_key_md5(credentials.password);
    if (!key) return log_failure("Compound remote could not generate shadowsocks encryption key");
    remote.shadowsocks = {*cipher, *key};
    return true;
}

bool read_remote(compound_remote& remote, std::string_view text, const DataTables& tables) {
    const auto uri = parse_remote_uri(text);
    if (!uri) return log_failure("Compound remote has invalid syntax");
    if (!read_protocol(remote, uri->scheme) || !read_endpoint(remote, *uri, text) || !read_credentials(remote, *uri)) {
        return false;
    }
    const auto query = parse_query(uri->query.value_or(""));
    if (!query) return log_failure("Compound remote has invalid syntax for optional arguments");
    if (!read_pool_options(remote.options, *query)) return false;
    if (remote.protocol == Protocol::https)
        return connection_pool_tls_context_create(remote.options.tls, *query, tables);
    return remote.protocol != Protocol::shadowsocks || derive_shadowsocks_key(remote);
}

}  // namespace

const char* out_type_name(Protocol protocol) {
    return kProtocolNames[static_cast<size_t>(protocol)];
}

std::unique_ptr<compound_remote> parse_compound_remote(std::string_view text, const DataTables& tables) {
    auto remote = std::make_unique<compound_remote>();
    if (!read_remote(*remote, text, tables)) return nullptr;
    return remote;
}

bool have_same_protocol(const Remotes& remotes) {
    return std::ranges::all_of(remotes, [&](const auto& remote) { return remote->protocol == remotes[0]->protocol; });
}

RemoteChoice::RemoteChoice(const Remotes& remotes, size_t first) : first_(first) {
    if (!remotes.empty() && remotes.front()->protocol != Protocol::direct) remotes_ = remotes;
}

}  // namespace drovel
