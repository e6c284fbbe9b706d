// The Shadowsocks AEAD construction (SIP004), for streams and for datagrams.
#pragma once

#include <memory>
#include <optional>

#include "proxy/net/layer.h"

namespace drovel {

enum class ShadowsocksCipher { chacha20_ietf_poly1305, aes_256_gcm };

std::optional<ShadowsocksCipher> ss_cipher_lookup(std::string_view name);

struct ShadowsocksKey {
    ShadowsocksCipher cipher = ShadowsocksCipher::chacha20_ietf_poly1305;
    std::string master;
};

inline constexpr size_t kShadowsocksSaltSize = 32;

// Seals what is written and opens what is read. The first bytes written must be the target's address.
// `key` must outlive the layer.
std::unique_ptr<Layer> ss_create_layer(const ShadowsocksKey& key);

// What so many bytes become in a stream, the salt apart.
size_t ss_sealed_size(size_t plain_size);

std::optional<std::string> ss_encrypt_datagram(const ShadowsocksKey& key, std::string_view plain);
std::optional<std::string> ss_decrypt_datagram(const ShadowsocksKey& key, std::string_view sealed);

}  // namespace drovel
