// Collects the head of an HTTP answer from its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/api/http/headers.h"

struct StatusLine {
    std::string version;
    int status = 0;
    std::string reason;
};

// Needs all three parts.
std::optional<StatusLine> parse_status_line(std::string_view line);

// After interim answers and followed redirects it holds the last head only.
struct ResponseHead {
    void add_line(std::string_view line);

    std::optional<uint64_t> content_length() const;

    // Whether the final answer was whole when its connection broke after `received` bytes of body.
    bool body_complete(uint64_t received, bool follows_redirects) const;

    std::string status_line;
    HTTPHeaders headers;
    bool ended = false;  // the empty line has come
};
