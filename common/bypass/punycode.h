// Punycode (RFC 3492): one Unicode label as ASCII and back, without the "xn--" prefix.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string punycode_encode(std::u32string_view label);

// Nothing when the text is malformed or names a number beyond Unicode.
std::optional<std::u32string> punycode_decode(std::string_view text);
