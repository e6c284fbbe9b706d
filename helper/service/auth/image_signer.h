// Who signed a program file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace helper {

struct Signer {
    std::array<uint8_t, 32> thumbprint{};  // SHA-256 of the encoded certificate
    std::string subject;

    // "THUMBPRINT ('SUBJECT')", for the log.
    std::string text() const;
};

// Nothing unless the file's Authenticode signature validates.
std::optional<Signer> image_signer(const std::string& path);

// Whether the running program carries a signature at all, valid or not.
bool own_image_has_signature();

}  // namespace helper
