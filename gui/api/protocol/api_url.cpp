#include "gui/api/protocol/api_url.h"

#include "common/text.h"
#include "gui/api/http/url.h"

namespace {

bool is_https(std::string_view url) {
    return common::starts_with_ignoring_case(url, "https://");
}

bool is_local_http(std::string_view text) {
    const URL url(text);
    if (!url.valid || !common::starts_with_ignoring_case(text, "http://")) return false;
    const std::string host = common::lower(url.host);
    const bool has_user_info = common::contains(url.authority, "@");
    return !has_user_info && (host == "localhost" || host == "127.0.0.1" || host == "[::1]");
}

}  // namespace

bool is_insecure_api_url(std::string_view url) {
    return !url.empty() && !is_https(url) && !is_local_http(url);
}

std::optional<std::string> redirected_api_url(std::string_view current_url, const std::string& target,
                                              const ApiLog& log) {
    if ((is_https(current_url) && !is_https(target)) || is_insecure_api_url(target)) {
        log.failure("Ignoring redirect to insecure (non-https) API server URL %s", target.c_str());
        return std::nullopt;
    }
    std::string url = target.substr(0, target.find_first_of("?#"));
    if (url.empty()) {
        log.failure("Ignoring redirect to invalid API server URL %s", target.c_str());
        return std::nullopt;
    }
    return url;
}
