// DNS over HTTPS: the request, and the answer as the DNS service reads it.
#pragma once

#include "proxy/config/dns_host.h"
#include "proxy/http/client.h"

namespace drovel {

// Null, after an error line, for an unusable template.
std::unique_ptr<http_request> doh_request_create(const dns_host& host, std::string query);

// Both are empty while more is to come.
struct DohResponse {
    std::optional<std::string_view> answer;
    std::string error;
};

DohResponse parse_doh_response(std::string_view bytes);

}  // namespace drovel
