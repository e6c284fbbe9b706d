// Whom the control port answers: the names that a request's Host may give, decided apart from the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace drovel {

// What a request's Host header names. A browser sends the name of the page's own address, so a page that has its
// name resolved to 127.0.0.1 (DNS rebinding) still names itself.
enum class RequestedHost {
    foreign,        // anything else, a malformed value, or no Host at all
    this_computer,  // a loopback address, "localhost" or "drovel", with or without `port`
    helper,         // exactly "drovel", as the helper service sends it
};

// `host` is the header's value; nothing stands for a request without one.
RequestedHost classify_host(std::optional<std::string_view> host, uint16_t port);

}  // namespace drovel
