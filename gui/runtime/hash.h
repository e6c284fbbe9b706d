// Message digests as lower-case hexadecimal text. Windows only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class HashAlgorithm { none = 0, sha1 = 1, sha256 = 2, sha512 = 3, md5 = 4 };

// `none` gives the input itself. A failure is logged and gives an empty string.
std::string hash_bytes(std::span<const uint8_t> bytes, HashAlgorithm algorithm);
std::string hash_string(std::string_view text, HashAlgorithm algorithm);
