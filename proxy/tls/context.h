// OpenSSL contexts for both sides of TLS, built from the configuration's certificates.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <optional>
#include <string>

#include "common/owner.h"

namespace drovel {

class DataTables;

// Whom a client trusts.
enum class CertificateSource {
    blob,
    file,
    embedded,
    CA_SIGNED,  // the built-in bundle
    CA_SIGNED_AND_SYSTEM,
};

struct TlsContext {
    common::Pointer<SSL_CTX, SSL_CTX_free> openssl;
    common::Pointer<X509_STORE, X509_STORE_free> own_store;  // when the configuration names the certificates
};

using OptionalText = std::optional<std::string>;

// Both log why they fail. `certificate` is a blob's name, a path or Base64 text, as `source` says.
std::shared_ptr<TlsContext> tls_context_client_create(CertificateSource source, const std::string& certificate,
                                                      const OptionalText& ciphers, const DataTables& tables);
std::shared_ptr<TlsContext> tls_context_server_create(const std::string& private_key_blob,
                                                      const std::string& cert_chain_blob, const OptionalText& ciphers,
                                                      const DataTables& tables);

// How connections to one server are made.
struct TlsSettings {
    std::shared_ptr<TlsContext> context;  // null without TLS
    std::string sni_hostname;
    OptionalText ciphers;
    std::string certificate;
    CertificateSource source = CertificateSource::CA_SIGNED;
};

// Whether the two trust and ask for the same, whichever contexts they hold.
bool tls_settings_equal(const TlsSettings& left, const TlsSettings& right);

// Lets `settings` use the context of `other`, and with it its resumable sessions, when the two are equal.
void share_tls_context(TlsSettings& settings, const TlsSettings& other);

// The process-wide context for DNS over HTTPS, which trusts the built-in bundle.
bool tls_init();
void tls_cleanup();
TlsSettings default_tls_settings(std::string hostname);

// Empty when the bytes are no certificate.
std::string der_to_pem(std::string_view der);

}  // namespace drovel
