#include "proxy/tls/context.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <array>
#include <vector>

#include "common/ca_bundle/ca_bundle.h"
#include "common/text.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"
#include "proxy/config/data_table.h"
#include "proxy/platform/platform.h"
#include "proxy/tls/session_cache.h"

namespace drovel {
namespace {

using Bio = common::Pointer<BIO, BIO_free>;
using Certificate = common::Pointer<X509, X509_free>;
using Certificates = std::vector<Certificate>;

std::shared_ptr<TlsContext> default_context;
Certificates bundle;  // parsed once: that is most of the cost of a context

Bio reading(const std::string& text) {
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// Without this OpenSSL would ask on the console for the password of an encrypted item.
int no_password(char*, int, int, void*) {
    return -1;
}

// Nothing when the very first certificate is damaged.
std::optional<Certificates> read_certificates(const std::string& pem) {
    const Bio bio = reading(pem);
    Certificates certificates;
    while (X509* next = PEM_read_bio_X509(bio.get(), nullptr, no_password, nullptr)) certificates.emplace_back(next);
    const bool clean_end = ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE;
    ERR_clear_error();
    if (certificates.empty() && !clean_end) return std::nullopt;
    return certificates;
}

std::string library_error_text() {
    std::array<char, 200> text;
    ERR_error_string_n(ERR_get_error(), text.data(), text.size());
    return text.data();
}

bool trust_only(TlsContext& context, const Certificates& certificates) {
    context.own_store.reset(X509_STORE_new());
    if (!context.own_store) return log_failure("tls_context_client_create could not initialize certificate store");
    for (const Certificate& certificate : certificates) {
        if (!X509_STORE_add_cert(context.own_store.get(), certificate.get())) {
            return log_failure("tls_context_client_create failed to load certificate into store context");
        }
    }
    return true;
}

bool trust_blob(TlsContext& context, const std::string& name, const DataTables& tables) {
    const auto pem = tables.blob_text(name);
    if (!pem) return log_failure("tls_context_client_create could not find referenced cert blob '%s'", name.c_str());
    const auto certificates = read_certificates(*pem);
    if (!certificates) return log_failure("tls_context_client_create failed to read certificates from blob");
    return trust_only(context, *certificates);
}

bool trust_file(TlsContext& context, const std::string& path) {
    const File file = file_open(path, FileMode::read);
    const auto pem = file ? file_read_all(file) : std::nullopt;
    if (!pem) return log_failure("tls_context_client_create failed to load cert file into BIO");
    auto certificates = read_certificates(*pem);
    if (!certificates || certificates->empty()) {
        return log_failure("tls_context_client_create failed to load cert file %s", path.c_str());
    }
    certificates->resize(1);
    return trust_only(context, *certificates);
}

bool trust_embedded(TlsContext& context, const std::string& base64) {
    const std::string pem = base64_decode(base64);
    if (pem.empty()) return log_failure("tls_context_client_create failed to decode embedded cert");
    const auto certificates = read_certificates(pem);
    if (!certificates) return log_failure("tls_context_client_create failed to read certificates from embedded cert");
    return trust_only(context, *certificates);
}

void add_authorities(TlsContext& context, const Certificates& certificates) {
    for (const Certificate& certificate : certificates) {
        if (!X509_STORE_add_cert(SSL_CTX_get_cert_store(context.openssl.get()), certificate.get())) {
            log_error(nullptr, "tls_context_client_create failed to load certificate into store");
        }
    }
}

bool trust_authorities(TlsContext& context, bool also_the_systems) {
    if (bundle.empty()) bundle = read_certificates(std::string(common::ca_bundle())).value_or(Certificates{});
    if (bundle.empty()) return log_failure("tls_context_client_create failed to load any certificate!");
    add_authorities(context, bundle);
    if (also_the_systems)
        add_authorities(context, read_certificates(load_system_root_certs()).value_or(Certificates{}));
    return true;
}

bool set_trust(TlsContext& context, CertificateSource source, const std::string& certificate,
               const DataTables& tables) {
    switch (source) {
        case CertificateSource::blob: return trust_blob(context, certificate, tables);
        case CertificateSource::file: return trust_file(context, certificate);
        case CertificateSource::embedded: return trust_embedded(context, certificate);
        default: return trust_authorities(context, source == CertificateSource::CA_SIGNED_AND_SYSTEM);
    }
}

bool set_ciphers(TlsContext& context, const OptionalText& ciphers, const char* refusal) {
    return !ciphers || SSL_CTX_set_cipher_list(context.openssl.get(), ciphers->c_str()) || log_failure("%s", refusal);
}

bool set_private_key(SSL_CTX* context, const OptionalText& pem) {
    if (!pem) return log_failure("tls_context_server_create failed to load private key blob");
    const common::Pointer<EVP_PKEY, EVP_PKEY_free> key(
        PEM_read_bio_PrivateKey(reading(*pem).get(), nullptr, no_password, nullptr));
    if (!key) {
        return log_failure("tls_context_server_create failed to parse private key: %s", library_error_text().c_str());
    }
    return SSL_CTX_use_PrivateKey(context, key.get()) ||
           log_failure("tls_context_server_create failed to set private key: %s", library_error_text().c_str());
}

bool set_chain(SSL_CTX* context, const OptionalText& pem) {
    if (!pem) return log_failure("tls_context_server_create failed to load cert chain blob");
    const auto chain = read_certificates(*pem);
    if (!chain || chain->empty()) return log_failure("tls_context_server create failed to parse cert chain BIO");
    if (!SSL_CTX_use_certificate(context, chain->front().get())) {
        return log_failure("tls_context_server_create failed to set server certificate");
    }
    if (!SSL_CTX_check_private_key(context)) {
        return log_failure("tls_context_server_create encountered failure after setting server certificate: %s",
                           library_error_text().c_str());
    }
    for (size_t index = 1; index < chain->size(); ++index) {
        if (!SSL_CTX_add1_chain_cert(context, (*chain)[index].get())) {
            return log_failure("tls_context_server_create failed to set intermediate server certificate");
        }
    }
    return true;
}

std::shared_ptr<TlsContext> new_context(const SSL_METHOD* method, uint64_t options, const char* creator) {
    ERR_clear_error();
    auto context = std::make_shared<TlsContext>();
    context->openssl.reset(SSL_CTX_new(method));
    if (!context->openssl) {
        log_error(nullptr, "%s could not create SSL CTX", creator);
        return nullptr;
    }
    // A renegotiation would make a write wait for a read, which streams do not provide for.
    SSL_CTX_set_options(context->openssl.get(), options | SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    return context;
}

}  // namespace

std::shared_ptr<TlsContext> tls_context_client_create(CertificateSource source, const std::string& certificate,
                                                      const OptionalText& ciphers, const DataTables& tables) {
    auto context = new_context(TLS_client_method(), 0, "tls_context_client_create");
    if (!context || !set_trust(*context, source, certificate, tables) ||
        !set_ciphers(*context, ciphers, "tls_context_client_create has invalid TLS cipher list")) {
        return nullptr;
    }
    tls_session_cache_serve(context->openssl.get());
    return context;
}

std::shared_ptr<TlsContext> tls_context_server_create(const std::string& private_key_blob,
                                                      const std::string& cert_chain_blob, const OptionalText& ciphers,
                                                      const DataTables& tables) {
    auto context = new_context(TLS_server_method(), SSL_OP_ALL, "tls_context_server_create");
    if (!context || !set_private_key(context->openssl.get(), tables.blob_text(private_key_blob)) ||
        !set_chain(context->openssl.get(), tables.blob_text(cert_chain_blob)) ||
        !set_ciphers(*context, ciphers, "tls_context_server_create failed to set cipher list")) {
        return nullptr;
    }
    return context;
}

bool tls_settings_equal(const TlsSettings& left, const TlsSettings& right) {
    return !left.context == !right.context && left.source == right.source && left.sni_hostname == right.sni_hostname &&
           left.ciphers == right.ciphers && (left.context == right.context || left.certificate == right.certificate);
}

void share_tls_context(TlsSettings& settings, const TlsSettings& other) {
    if (tls_settings_equal(settings, other)) settings.context = other.context;
}

bool tls_init() {
    default_context = tls_context_client_create(CertificateSource::CA_SIGNED, {}, std::nullopt, DataTables{});
    return default_context != nullptr;
}

void tls_cleanup() {
    tls_session_cache_clear();
    default_context.reset();
    bundle.clear();
}

TlsSettings default_tls_settings(std::string hostname) {
    return {.context = default_context, .sni_hostname = std::move(hostname)};
}

std::string der_to_pem(std::string_view der) {
    const uint8_t* bytes = common::as_bytes(der).data();
    const Certificate certificate(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!certificate || !bio || !PEM_write_bio_X509(bio.get(), certificate.get())) return {};
    char* text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return {text, static_cast<size_t>(length)};
}

}  // namespace drovel
