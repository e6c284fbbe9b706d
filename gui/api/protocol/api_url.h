// Which URLs may be sent an account's credentials.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/api/api_log.h"

// Anything but HTTPS, and plain HTTP to this computer. An empty URL is missing rather than insecure.
bool is_insecure_api_url(std::string_view url);

// The API URL that a redirect leads to; nothing, and a line in the log, when it must not be followed.
std::optional<std::string> redirected_api_url(std::string_view current_url, const std::string& target,
                                              const ApiLog& log);
