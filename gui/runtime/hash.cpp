#include "gui/runtime/hash.h"

#include "common/handle.h"

#include <bcrypt.h>

#include <algorithm>

#include "common/text.h"
#include "gui/runtime/logger.h"

namespace {

void close_provider(BCRYPT_ALG_HANDLE provider) {
    BCryptCloseAlgorithmProvider(provider, 0);
}

const wchar_t* identifier_of(HashAlgorithm algorithm) {
    switch (algorithm) {
        case HashAlgorithm::sha1: return BCRYPT_SHA1_ALGORITHM;
        case HashAlgorithm::sha256: return BCRYPT_SHA256_ALGORITHM;
        case HashAlgorithm::sha512: return BCRYPT_SHA512_ALGORITHM;
        case HashAlgorithm::md5: return BCRYPT_MD5_ALGORITHM;
        default: return L"";  // which no provider answers to
    }
}

bool succeeded(const wchar_t* call, NTSTATUS status) {
    if (status < 0) Logger::print(L"Cannot hash: %s failed with NTSTATUS 0x%08lX", call, status);
    return status >= 0;
}

// Gives the buffer the size that the provider's property names.
bool size_buffer(BCRYPT_ALG_HANDLE provider, const wchar_t* property, Bytes& buffer) {
    DWORD size = 0;
    ULONG written = 0;
    const NTSTATUS status =
        BCryptGetProperty(provider, property, reinterpret_cast<UCHAR*>(&size), sizeof size, &written, 0);
    buffer.resize(size);
    return succeeded(L"BCryptGetProperty", status);
}

bool feed(BCRYPT_HASH_HANDLE hash, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto size = static_cast<ULONG>(std::min<size_t>(bytes.size(), MAXDWORD));
        if (!succeeded(L"BCryptHashData", BCryptHashData(hash, const_cast<UCHAR*>(bytes.data()), size, 0)))
            return false;
        bytes = bytes.subspan(size);
    }
    return true;
}

}  // namespace

std::string hash_bytes(std::span<const uint8_t> bytes, HashAlgorithm algorithm) {
    if (algorithm == HashAlgorithm::none) return std::string(common::as_text(bytes));

    common::Owner<BCRYPT_ALG_HANDLE, close_provider> provider;
    Bytes state;
    Bytes digest;
    common::Owner<BCRYPT_HASH_HANDLE, BCryptDestroyHash> hash;
    const bool hashed = succeeded(L"BCryptOpenAlgorithmProvider",
                                  BCryptOpenAlgorithmProvider(provider.put(), identifier_of(algorithm), nullptr, 0)) &&
                        size_buffer(provider.get(), BCRYPT_OBJECT_LENGTH, state) &&
                        size_buffer(provider.get(), BCRYPT_HASH_LENGTH, digest) &&
                        succeeded(L"BCryptCreateHash", BCryptCreateHash(provider.get(), hash.put(), state.data(),
                                                                        state.size(), nullptr, 0, 0)) &&
                        feed(hash.get(), bytes) &&
                        succeeded(L"BCryptFinishHash", BCryptFinishHash(hash.get(), digest.data(), digest.size(), 0));
    return hashed ? common::to_hex(digest) : std::string();
}

std::string hash_string(std::string_view text, HashAlgorithm algorithm) {
    return hash_bytes(common::as_bytes(text), algorithm);
}
