// A host and port of the configuration. Its name is resolved once, at start-up.
#pragma once

#include "proxy/net/address.h"

namespace drovel {

struct endpoint {
    std::string text;  // the host without brackets, or a whole URL
    AddressList addresses;
    uint16_t port = 0;
};

// Reads "host:port", "any:port", or either of these or a URL followed by ";address;address".
std::optional<endpoint> resolve_endpoint(std::string_view value);

}  // namespace drovel
