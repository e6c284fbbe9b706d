// Digests, key derivations and random bytes. Keys and digests are strings of bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace drovel {

// From the event library's secure source.
std::string random_bytes(size_t count);

// The MD5 digest as 32 lower-case digits.
std::string md5_hex(std::string_view data);

// RFC 5869 with SHA-1.
std::optional<std::string> hkdf(std::string_view salt, std::string_view key, std::string_view info, size_t length);

// The 32-byte Shadowsocks master key of a password.
std::optional<std::string> evp_bytes_to_key_md5(std::string_view password);

// Takes the same time wherever the two differ.
bool secrets_equal(std::string_view left, std::string_view right);

}  // namespace drovel
