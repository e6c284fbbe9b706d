#include "proxy/tls/verification.h"

#include <openssl/x509v3.h>

#include <algorithm>

#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/net/address.h"

namespace drovel {
namespace {

constexpr size_t kLongestHostName = 255;

std::string_view text_of(const ASN1_STRING* string) {
    return common::as_text({ASN1_STRING_get0_data(string), static_cast<size_t>(ASN1_STRING_length(string))});
}

Verification check_name(const ASN1_STRING* name, std::string_view host) {
    const std::string_view text = text_of(name);
    if (text.find('\0') != std::string_view::npos) return Verification::malformed;
    return match_certificate_name(text, host) ? Verification::match : Verification::no_match;
}

Verification check_alternative_names(X509* certificate, const std::string& host) {
    const common::Pointer<GENERAL_NAMES, GENERAL_NAMES_free> names(
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    if (!names) return Verification::no_alternative_names;
    // DNS-over-HTTPS servers are often named by their address.
    if (is_ip_address(host) && X509_check_ip_asc(certificate, host.c_str(), 0) == 1) return Verification::match;
    for (int index = 0; index < sk_GENERAL_NAME_num(names.get()); ++index) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), index);
        if (name->type != GEN_DNS) continue;
        if (const Verification result = check_name(name->d.dNSName, host); result != Verification::no_match)
            return result;
    }
    return Verification::no_match;
}

Verification check_common_name(X509* certificate, std::string_view host) {
    const X509_NAME* subject = X509_get_subject_name(certificate);
    int last = -1;
    for (int index = -1; (index = X509_NAME_get_index_by_NID(subject, NID_commonName, index)) >= 0;) last = index;
    if (last < 0) return Verification::library_error;
    return check_name(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, last)), host);
}

// The intermediates that the server sent do not count here.
Verification check_against_store(X509* certificate, X509_STORE* store) {
    const common::Pointer<X509_STORE_CTX, X509_STORE_CTX_free> check(X509_STORE_CTX_new());
    if (!check || !X509_STORE_CTX_init(check.get(), store, certificate, nullptr)) {
        log_error(nullptr, "Could not create X509 store context");
        return Verification::library_error;
    }
    const int result = X509_verify_cert(check.get());
    if (result == 1) return Verification::match;
    log_error(nullptr, "Certificate verificaton error: %d", result);
    return Verification::untrusted;
}

Verification check_handshake_result(SSL* connection) {
    const long result = SSL_get_verify_result(connection);
    if (result == X509_V_OK) return Verification::match;
    log_error(nullptr, "Server provided an invalid certificate: %ld", result);
    return Verification::untrusted;
}

}  // namespace

Verification verify_server_certificate(SSL* connection, const TlsSettings& settings) {
    X509* certificate = SSL_get0_peer_certificate(connection);
    if (!certificate) return Verification::untrusted;
    X509_STORE* own_store = settings.context->own_store.get();
    const Verification chain =
        own_store ? check_against_store(certificate, own_store) : check_handshake_result(connection);
    if (chain != Verification::match) return chain;

    if (settings.sni_hostname.empty()) return Verification::library_error;
    const Verification names = check_alternative_names(certificate, settings.sni_hostname);
    return names == Verification::no_alternative_names ? check_common_name(certificate, settings.sni_hostname) : names;
}

const char* verification_text(Verification result) {
    switch (result) {
        case Verification::untrusted: return "Server provided TLS certificate does not match";
        case Verification::match: return "match found";
        case Verification::no_match: return "no matching hostname found in TLS certificate";
        case Verification::no_alternative_names: return "TLS certificate does not contain subject alternative names";
        case Verification::malformed: return "TLS certificate is malformed";
        case Verification::library_error: return "TLS library encountered errors processing the TLS certificate";
    }
    return "";
}

bool match_certificate_name(std::string_view certificate_name, std::string_view host) {
    log_yap(nullptr, "TLS certificate: matching %.*s to %.*s", SPAN(certificate_name), SPAN(host));
    if (certificate_name.ends_with('.')) certificate_name.remove_suffix(1);
    if (certificate_name.empty() || host.empty()) return false;

    if (certificate_name.starts_with("*.")) {
        if (host.size() > kLongestHostName || is_ip_address(host)) return false;
        if (std::ranges::count(certificate_name, '.') >= 2) {
            const size_t dot = host.find('.');
            return dot != 0 && dot != std::string_view::npos &&
                   common::equals_ignoring_case(host.substr(dot), certificate_name.substr(1));
        }
        log_warn(nullptr, "wildcard pattern is invalid");
    }
    return common::equals_ignoring_case(certificate_name, host);
}

}  // namespace drovel
