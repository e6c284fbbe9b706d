// Requests and replies as text for the log, which users mail: without passwords, tokens and keys.
#pragma once

#include <string>
#include <string_view>

#include "gui/api/http/http_response.h"
#include "gui/api/http/url_request.h"

// Replaces the secret values of a form or a JSON text with "***". The text may be cut short or damaged.
std::string mask_secrets(std::string_view text);

std::string describe_request(const URLRequest& request);
std::string describe_response(const HTTPResponse& response, std::string_view body);
