// The head of the answer that ended a transfer.
#pragma once

#include <string>

#include "gui/api/http/headers.h"
#include "gui/api/http/url.h"

struct HTTPResponse {
    URL url;                 // as requested
    std::string primary_ip;  // of the server that answered
    std::string status_line;
    int status = -1;
    std::string http_version;
    HTTPHeaders headers;  // of a repeated name, the first
};
