// Windows' headers come first, so that OpenSSL's can remove the macros that clash with its names.
#include "common/win32.h"

#include <wincrypt.h>

#include "gui/api/http/trust_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <mutex>

#include "common/ca_bundle/ca_bundle.h"
#include "gui/runtime/logger.h"
#include "gui/settings/program_settings.h"

namespace {

void free_pem_items(STACK_OF(X509_INFO) * items) {
    sk_X509_INFO_pop_free(items, X509_INFO_free);
}

void close_system_store(HCERTSTORE store) {
    CertCloseStore(store, 0);
}

bool load_builtin_ca_bundle(X509_STORE* store) {
    const std::string_view pem = common::ca_bundle();
    const common::Pointer<BIO, BIO_free> text(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!text) return false;
    const common::Pointer<STACK_OF(X509_INFO), free_pem_items> items(
        PEM_X509_INFO_read_bio(text.get(), nullptr, nullptr, nullptr));
    if (!items) return false;

    for (int index = 0; index < sk_X509_INFO_num(items.get()); ++index) {
        const X509_INFO* item = sk_X509_INFO_value(items.get(), index);
        if (item->x509) X509_STORE_add_cert(store, item->x509);
        if (item->crl) X509_STORE_add_crl(store, item->crl);
    }
    return true;
}

unsigned add_certificates_of(const wchar_t* store_name, X509_STORE* store) {
    const common::Owner<HCERTSTORE, close_system_store> system_store(CertOpenSystemStoreW(0, store_name));
    if (!system_store) {
        Logger::print(L"Failed to open cert store %s", store_name);
        return 0;
    }
    unsigned added = 0;
    PCCERT_CONTEXT entry = nullptr;
    while ((entry = CertEnumCertificatesInStore(system_store.get(), entry))) {
        const unsigned char* encoded = entry->pbCertEncoded;
        const common::Pointer<X509, X509_free> certificate(d2i_X509(nullptr, &encoded, entry->cbCertEncoded));
        if (certificate && X509_STORE_add_cert(store, certificate.get()) == 1) ++added;
    }
    return added;
}

void add_system_store_certificates(X509_STORE* store) {
    unsigned added = 0;
    for (const wchar_t* name : {L"MY", L"CA", L"ROOT"}) added += add_certificates_of(name, store);
    ERR_clear_error();  // an undecodable certificate must not pass for an error of the handshake
    Logger::print(L"Loaded %u system certs", added);
}

TrustStore build_trust_store(bool with_system_certificates) {
    TrustStore store(X509_STORE_new());
    if (!store || !load_builtin_ca_bundle(store.get())) return nullptr;
    if (with_system_certificates) add_system_store_certificates(store.get());
    return store;
}

struct CachedStore {
    std::mutex mutex;
    TrustStore store;
    bool has_system_certificates = false;
};

}  // namespace

TrustStore shared_trust_store() {
    static CachedStore& cached = *new CachedStore;  // never destroyed: a transfer may outlive main
    const bool wants_system_certificates = settings_get_use_system_certificates();

    const std::lock_guard lock(cached.mutex);
    if (!cached.store || cached.has_system_certificates != wants_system_certificates) {
        cached.store = build_trust_store(wants_system_certificates);
        cached.has_system_certificates = wants_system_certificates;
    }
    if (!cached.store || !X509_STORE_up_ref(cached.store.get())) return nullptr;
    return TrustStore(cached.store.get());
}
