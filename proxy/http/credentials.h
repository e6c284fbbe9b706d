// Answers to an HTTP upstream's demand for a password: Basic, and Digest with MD5 (RFC 2617).
#pragma once

#include "proxy/config/compound_remote.h"

namespace drovel {

std::optional<std::string> encode_basic_credentials(const Credentials& credentials);

struct DigestRequest {
    std::string_view method;
    std::string_view uri;
    std::string_view challenge;  // behind the word "Digest"
    uint16_t nonce_count = 0;
    std::string_view cnonce;
};

// What follows the word "Digest"; nothing for a challenge that cannot be answered.
std::optional<std::string> create_digest_auth(const Credentials& credentials, const DigestRequest& request);

// The header line with its CR LF; empty when the remote needs none, nothing when it cannot be made.
std::optional<std::string> proxy_authorization_line(compound_remote& remote, std::string_view method,
                                                    std::string_view uri);

}  // namespace drovel
