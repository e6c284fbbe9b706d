// Base64 with the standard alphabet and "=" padding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

std::string base64_encode(std::span<const uint8_t> bytes);

// Stops at the first character outside the alphabet, padding included.
std::vector<uint8_t> base64_decode(std::string_view text);

}  // namespace common
