// Checks a server's certificate and name after the handshake.
#pragma once

#include <string_view>

#include "proxy/tls/context.h"

namespace drovel {

enum class Verification { untrusted, match, no_match, no_alternative_names, malformed, library_error };

Verification verify_server_certificate(SSL* connection, const TlsSettings& settings);

const char* verification_text(Verification result);

bool match_certificate_name(std::string_view certificate_name, std::string_view host);

}  // namespace drovel
