#include "gui/api/http/url.h"

#include "common/format.h"
#include "common/text.h"

namespace {

constexpr size_t kNotFound = std::string_view::npos;
constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

// Cuts `text` at the first `mark` and returns what followed the mark.
std::string_view cut_after(std::string_view& text, char mark) {
    const size_t position = text.find(mark);
    if (position == kNotFound) return {};
    const std::string_view tail = text.substr(position + 1);
    text = text.substr(0, position);
    return tail;
}

bool read_authority(URL& url) {
    std::string_view rest = url.authority;
    if (const size_t at = rest.find('@'); at != kNotFound) {
        url.userinfo = rest.substr(0, at);
        rest.remove_prefix(at + 1);
    }

    size_t host_end = rest.find(':');
    if (const size_t opening = rest.find('['); opening != kNotFound) {
        const size_t closing = rest.find(']', opening);
        if (closing == kNotFound) return false;
        host_end = closing + 1;
    }
    url.host = rest.substr(0, host_end);

    const size_t colon = rest.find(':', host_end);
    if (colon == kNotFound) {
        if (url.scheme == "https") url.port = kHttpsPort;
        return true;
    }
    const std::optional<uint16_t> port = common::parse_port(rest.substr(colon + 1));
    url.port = port.value_or(url.port);
    url.has_explicit_port = port.has_value();
    return url.has_explicit_port;
}

}  // namespace

URL::URL(std::string_view text) : port(kHttpPort) {
    const size_t colon = text.find(':');
    if (colon == kNotFound) return;
    scheme = text.substr(0, colon);

    const size_t slashes = text.find("//", colon + 1);
    if (slashes == kNotFound) return;
    std::string_view rest = text.substr(slashes + 2);
    authority = rest.substr(0, rest.find_first_of("/?#"));
    if (!read_authority(*this)) return;

    rest.remove_prefix(authority.size());
    fragment = cut_after(rest, '#');
    query = cut_after(rest, '?');
    path = rest.empty() ? "/" : rest;
    valid = true;
}

std::string URL::to_string() const {
    if (!valid) return {};
    const bool is_default_port = (scheme == "http" && port == kHttpPort) || (scheme == "https" && port == kHttpsPort);

    std::string text = scheme + "://";
    if (!userinfo.empty()) text += userinfo + "@";
    text += host;
    if (has_explicit_port || !is_default_port) text += ":" + std::to_string(port);
    text += path;
    if (!query.empty()) text += "?" + query;
    if (!fragment.empty()) text += "#" + fragment;
    return text;
}

std::string percent_encode(std::string_view value) {
    std::string encoded;
    for (const char c : value) {
        if (common::is_letter(c) || common::is_digit(c) || std::string_view("-._~").find(c) != kNotFound) {
            encoded += c;
        } else {
            encoded += common::format("%%%02X", static_cast<unsigned char>(c));
        }
    }
    return encoded;
}
