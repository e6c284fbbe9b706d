#include "proxy/upstream/shadowsocks.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <array>

#include "common/owner.h"
#include "common/text.h"
#include "proxy/base/crypto.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"

namespace drovel {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kLengthSize = 2;
constexpr size_t kLargestPayload = 0x3FFF;
constexpr size_t kChunkOverhead = kLengthSize + 2 * kTagSize;

// One direction of a stream, or one datagram. OpenSSL seals several times faster than libsodium.
class ss_cipher_state {
public:
    enum Direction { decrypt, encrypt };

    explicit operator bool() const { return context_ != nullptr; }

    bool init(const ShadowsocksKey& key, std::string_view salt, Direction direction) {
        const auto subkey = hkdf(salt, key.master, "ss-subkey", kKeySize);
        if (!subkey) return log_failure("Can't derive session key");
        const EVP_CIPHER* cipher =
            key.cipher == ShadowsocksCipher::aes_256_gcm ? EVP_aes_256_gcm() : EVP_chacha20_poly1305();
        context_.reset(EVP_CIPHER_CTX_new());
        return context_ &&
               EVP_CipherInit_ex(context_.get(), cipher, nullptr, common::as_bytes(*subkey).data(), nullptr, direction);
    }

    // Writes the size of `plain` and a tag.
    bool seal(std::string_view plain, char* sealed) {
        return transform(plain, sealed) && finish() &&
               EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize, sealed + plain.size());
    }

    // Writes the size of `sealed` less its tag.
    bool open(std::string_view sealed, char* plain) {
        const std::string_view body = sealed.substr(0, sealed.size() - kTagSize);
        char* tag = const_cast<char*>(sealed.data() + body.size());
        return transform(body, plain) && EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, tag) &&
               finish();
    }

private:
    bool transform(std::string_view input, char* output) {
        int written = 0;
        return EVP_CipherInit_ex(context_.get(), nullptr, nullptr, nullptr, nonce_.data(), -1) &&
               (input.empty() || EVP_CipherUpdate(context_.get(), reinterpret_cast<uint8_t*>(output), &written,
                                                  common::as_bytes(input).data(), static_cast<int>(input.size())));
    }

    bool finish() {
        sodium_increment(nonce_.data(), nonce_.size());
        uint8_t nothing = 0;
        int written = 0;
        return EVP_CipherFinal_ex(context_.get(), &nothing, &written) > 0;
    }

    common::Pointer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context_;
    std::array<uint8_t, kNonceSize> nonce_{};
};

std::string random_salt() {
    std::string salt(kShadowsocksSaltSize, '\0');
    randombytes_buf(salt.data(), salt.size());
    return salt;
}

class ShadowsocksLayer final : public Layer {
public:
    explicit ShadowsocksLayer(const ShadowsocksKey& key) : key_(key) {}

    bool encode(std::string_view plain, Buffer& wire) override {
        if (ss_encrypt(plain, wire)) return true;
        error_ = "Failed to encrypt packet";
        return false;
    }

    Progress decode(Buffer& wire, Buffer& plain, Buffer&) override {
        if (ss_decrypt(wire, plain)) return {};
        error_ = "Shadowsocks data from the remote failed authentication";
        return {.failed = true};
    }

    std::string error_text() const override { return error_; }

private:
    bool ss_encrypt(std::string_view plain, Buffer& wire) {
        if (!ss_encoder_) {
            const std::string salt = random_salt();
            if (!ss_encoder_.init(key_, salt, ss_cipher_state::encrypt)) {
                return log_failure("Failed to initialise encryption context");
            }
            wire.append(salt);
        }
        const size_t size = ss_sealed_size(plain.size());
        for (char* chunk = wire.prepare(size); !plain.empty();) {
            const std::string_view payload = plain.substr(0, kLargestPayload);
            if (!ss_encoder_.seal(big_endian16(payload.size()), chunk) ||
                !ss_encoder_.seal(payload, chunk + kLengthSize + kTagSize)) {
                return false;
            }
            chunk += payload.size() + kChunkOverhead;
            plain.remove_prefix(payload.size());
        }
        wire.commit(size);
        return true;
    }

    // False for bytes that are not authentic; incomplete ones wait.
    bool ss_decrypt(Buffer& wire, Buffer& plain) {
        if (!ss_decoder_) {
            if (wire.size() < kShadowsocksSaltSize) return true;
            if (!ss_decoder_.init(key_, wire.take(kShadowsocksSaltSize), ss_cipher_state::decrypt)) return false;
        }
        while (wire.size() >= next_size_ + kTagSize) {
            const std::string_view sealed = wire.view().substr(0, next_size_ + kTagSize);
            if (!(expects_length_ ? open_length(sealed) : open_payload(sealed, plain.prepare(wire.size()), plain))) {
                return false;
            }
            expects_length_ = !expects_length_;
            wire.consume(sealed.size());
        }
        return true;
    }

    bool open_length(std::string_view sealed) {
        std::array<char, kLengthSize> length;
        if (!ss_decoder_.open(sealed, length.data())) return false;
        next_size_ = ByteReader({length.data(), length.size()}).u16() & kLargestPayload;
        return true;
    }

    bool open_payload(std::string_view sealed, char* room, Buffer& plain) {
        if (!ss_decoder_.open(sealed, room)) return false;
        plain.commit(std::exchange(next_size_, kLengthSize));
        return true;
    }

    const ShadowsocksKey& key_;
    ss_cipher_state ss_encoder_;
    ss_cipher_state ss_decoder_;
    size_t next_size_ = kLengthSize;  // of the next sealed piece: lengths and payloads take turns
    bool expects_length_ = true;
    const char* error_ = "";
};

}  // namespace

std::optional<ShadowsocksCipher> ss_cipher_lookup(std::string_view name) {
    if (sodium_init() < 0) {
        log_error(nullptr, "Cannot initialize libsodium");
        return std::nullopt;
    }
    if (name == "chacha20-ietf-poly1305") return ShadowsocksCipher::chacha20_ietf_poly1305;
    if (name != "aes-256-gcm") return std::nullopt;
    if (crypto_aead_aes256gcm_is_available()) return ShadowsocksCipher::aes_256_gcm;
    log_error(nullptr, "This platform does not support aes-256-gcm");
    return std::nullopt;
}

std::unique_ptr<Layer> ss_create_layer(const ShadowsocksKey& key) {
    return std::make_unique<ShadowsocksLayer>(key);
}

size_t ss_sealed_size(size_t plain_size) {
    return plain_size + (plain_size + kLargestPayload - 1) / kLargestPayload * kChunkOverhead;
}

std::optional<std::string> ss_encrypt_datagram(const ShadowsocksKey& key, std::string_view plain) {
    std::string datagram = random_salt();
    ss_cipher_state encoder;
    if (!encoder.init(key, datagram, ss_cipher_state::encrypt)) return std::nullopt;
    datagram.resize(kShadowsocksSaltSize + plain.size() + kTagSize);
    if (!encoder.seal(plain, &datagram[kShadowsocksSaltSize])) return std::nullopt;
    return datagram;
}

std::optional<std::string> ss_decrypt_datagram(const ShadowsocksKey& key, std::string_view sealed) {
    if (sealed.size() < kShadowsocksSaltSize + kTagSize) return std::nullopt;
    std::string plain(sealed.size() - kShadowsocksSaltSize - kTagSize, '\0');
    ss_cipher_state decoder;
    if (!decoder.init(key, sealed.substr(0, kShadowsocksSaltSize), ss_cipher_state::decrypt) ||
        !decoder.open(sealed.substr(kShadowsocksSaltSize), plain.data())) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace drovel
