#include "helper/service/auth/image_signer.h"

#include "common/handle.h"

#include <softpub.h>
#include <wincrypt.h>

#include <vector>

#include "common/text.h"
#include "common/utf.h"
#include "helper/service/library/paths.h"

namespace helper {
namespace {

void close_store(HCERTSTORE store) {
    CertCloseStore(store, 0);
}

using Certificate = common::Owner<PCCERT_CONTEXT, CertFreeCertificateContext>;

bool signature_validates(const std::wstring& path, HANDLE file) {
    WINTRUST_FILE_INFO subject{sizeof subject, path.c_str(), file};
    WINTRUST_DATA request{sizeof request};
    request.dwUIChoice = WTD_UI_NONE;
    request.fdwRevocationChecks = WTD_REVOKE_NONE;
    request.dwUnionChoice = WTD_CHOICE_FILE;
    request.pFile = &subject;
    request.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    request.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const auto no_window = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG result = WinVerifyTrust(no_window, &policy, &request);
    request.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(no_window, &policy, &request);
    return result == 0;
}

Certificate signing_certificate(const std::wstring& path) {
    common::Owner<HCERTSTORE, close_store> store;
    common::Owner<HCRYPTMSG, CryptMsgClose> message;
    DWORD size = 0;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, store.put(), message.put(),
                          nullptr) ||
        !CryptMsgGetParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
        return {};
    }
    std::vector<char> storage(size);
    if (!CryptMsgGetParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, storage.data(), &size)) return {};

    const auto* const signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(storage.data());
    CERT_INFO wanted{.SerialNumber = signer->SerialNumber, .Issuer = signer->Issuer};
    return Certificate(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                  CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
}

std::string display_name(PCCERT_CONTEXT certificate) {
    wchar_t name[256] = L"";
    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, std::size(name));
    return name[0] ? common::to_utf8(name) : "(unnamed)";
}

}  // namespace

std::string Signer::text() const {
    return common::to_hex(thumbprint) + " ('" + subject + "')";
}

std::optional<Signer> image_signer(const std::string& path) {
    // Held against writers, so that the file whose signer is read is the one that was verified.
    const std::wstring wide = lumrel::windows_path(path);
    const common::Handle file(
        CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file || !signature_validates(wide, file.get())) return std::nullopt;
    const Certificate certificate = signing_certificate(wide);
    if (!certificate) return std::nullopt;

    Signer signer{.subject = display_name(certificate.get())};
    DWORD size = static_cast<DWORD>(signer.thumbprint.size());
    const bool hashed = CryptHashCertificate2(L"SHA256", 0, nullptr, certificate.get()->pbCertEncoded,
                                              certificate.get()->cbCertEncoded, signer.thumbprint.data(), &size);
    return hashed && size == signer.thumbprint.size() ? std::optional(signer) : std::nullopt;
}

// Asked of the loaded headers: WinVerifyTrust also says "no signature" of a damaged or unreadable one.
bool own_image_has_signature() {
    const auto* const base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
    const LONG headers_at = reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew;
    const auto* const headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + headers_at);
    return headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].Size != 0;
}

}  // namespace helper
