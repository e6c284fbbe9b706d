#include "proxy/base/crypto.h"

#include <event2/util.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "common/text.h"

namespace drovel {
namespace {

constexpr size_t kSha1Size = 20;
constexpr size_t kMostHkdfBlocks = 255;

std::optional<std::string> hmac_sha1(std::string_view key, std::string_view data) {
    std::array<uint8_t, kSha1Size> digest;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), common::as_bytes(data).data(), data.size(),
              digest.data(), nullptr)) {
        return std::nullopt;
    }
    return std::string(common::as_text(digest));
}

std::optional<std::string> hkdf_expand(std::string_view key, std::string_view info, size_t length) {
    if (length > kMostHkdfBlocks * kSha1Size) return std::nullopt;
    std::string output;
    std::optional<std::string> block = "";
    for (int number = 1; output.size() < length; ++number) {
        block = hmac_sha1(key, block->append(info) + static_cast<char>(number));
        if (!block) return std::nullopt;
        output += *block;
    }
    output.resize(length);
    return output;
}

}  // namespace

std::string random_bytes(size_t count) {
    std::string bytes(count, '\0');
    evutil_secure_rng_get_bytes(bytes.data(), count);
    return bytes;
}

std::string md5_hex(std::string_view data) {
    std::array<uint8_t, 16> digest{};
    EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_md5(), nullptr);
    return common::to_hex(digest);
}

std::optional<std::string> hkdf(std::string_view salt, std::string_view key, std::string_view info, size_t length) {
    auto extracted = hmac_sha1(salt, key);
    if (!extracted) return std::nullopt;
    auto output = hkdf_expand(*extracted, info, length);
    OPENSSL_cleanse(extracted->data(), extracted->size());
    return output;
}

std::optional<std::string> evp_bytes_to_key_md5(std::string_view password) {
    std::array<uint8_t, 32> key;
    const std::string text(password);  // never null, which OpenSSL would take for a question about the length
    const int length = EVP_BytesToKey(EVP_chacha20(), EVP_md5(), nullptr, common::as_bytes(text).data(),
                                      static_cast<int>(text.size()), 1, key.data(), nullptr);
    if (length != static_cast<int>(key.size())) return std::nullopt;
    return std::string(common::as_text(key));
}

bool secrets_equal(std::string_view left, std::string_view right) {
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace drovel
