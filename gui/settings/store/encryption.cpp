#include "gui/settings/store/encryption.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <span>
#include <stdexcept>

#include "common/owner.h"
#include "common/scope_exit.h"
#include "common/text.h"
#include "gui/runtime/logger.h"
#include "gui/settings/store/master_password.h"

namespace {

// Existing files depend on these.
constexpr int kBlockSize = 16;
constexpr std::string_view kSalt = "Qorvik brim kelp";
constexpr int kIterations = 32;

using Key = std::array<uint8_t, 16>;

enum class Direction { Decrypt = 0, Encrypt = 1 };

struct CipherError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void check(bool succeeded) {
    if (succeeded) return;
    const char* reason = ERR_reason_error_string(ERR_get_error());
    ERR_clear_error();  // or TLS on this thread would take them for its own
    throw CipherError(reason ? reason : "unknown error");
}

void derive_store_key(std::string password, Key& key) {
    const common::ScopeExit wipe([&] { OPENSSL_cleanse(password.data(), password.size()); });
    check(PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), common::as_bytes(kSalt).data(),
                                 kSalt.size(), kIterations, static_cast<int>(key.size()), key.data()) == 1);
}

Bytes run_cipher(Direction direction, std::span<const uint8_t> vector, std::span<const uint8_t> input) {
    if (input.size() > INT_MAX - kBlockSize) throw std::bad_alloc();
    Key key{};
    const common::ScopeExit wipe([&] { OPENSSL_cleanse(key.data(), key.size()); });
    derive_store_key(get_master_password(), key);

    const common::Pointer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> cipher(EVP_CIPHER_CTX_new());
    check(cipher && EVP_CipherInit_ex(cipher.get(), EVP_aes_128_cbc(), nullptr, key.data(), vector.data(),
                                      static_cast<int>(direction)) == 1);
    Bytes output(input.size() + kBlockSize);
    int body_size = 0;
    int tail_size = 0;
    check(EVP_CipherUpdate(cipher.get(), output.data(), &body_size, input.data(), static_cast<int>(input.size())) == 1);
    check(EVP_CipherFinal_ex(cipher.get(), output.data() + body_size, &tail_size) == 1);
    output.resize(body_size + tail_size);
    return output;
}

}  // namespace

bool encrypt_store_buffer(Bytes& buffer) {
    try {
        std::array<uint8_t, kBlockSize> vector{};
        check(RAND_bytes(vector.data(), kBlockSize) == 1);
        Bytes encrypted = run_cipher(Direction::Encrypt, vector, buffer);
        encrypted.insert(encrypted.begin(), vector.begin(), vector.end());
        buffer = std::move(encrypted);
        return true;
    } catch (const std::bad_alloc&) {
        Logger::print(L"Failed to reserve space for settings buffer");
    } catch (const CipherError& error) {
        Logger::print(L"Failed to encrypt buffer: %S", error.what());
    }
    return false;
}

bool decrypt_store_buffer(Bytes& buffer) {
    if (buffer.size() <= kBlockSize) return false;
    try {
        const std::span<const uint8_t> file = buffer;
        buffer = run_cipher(Direction::Decrypt, file.first(kBlockSize), file.subspan(kBlockSize));
        return true;
    } catch (const std::bad_alloc&) {
        Logger::print(L"Failed to reserve space for decrypted settings");
    } catch (const CipherError& error) {
        Logger::print(L"Failed to decrypt buffer: %S", error.what());
    }
    return false;
}
