// The head of an HTTP request or reply: reading it, and what a proxy changes in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/base/log.h"

namespace drovel {

inline constexpr size_t kLargestHead = 64 * 1024;

// Header lines in their order. A name is given with its colon, as in "Host:", and matches in any case.
class HeaderList {
public:
    // Repeated headers are kept, but of Host and Content-Length only the first.
    void add(std::string line);

    // Replaces the first line of the same name, or adds the line.
    void set(std::string line);

    void remove(std::string_view name);
    bool has(std::string_view name) const { return value(name).has_value(); }

    // Trimmed.
    std::optional<std::string_view> value(std::string_view name) const;

    // Removes what concerns only the connection to the proxy, and what the Connection header names.
    void remove_hop_by_hop();

    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

struct Head {
    std::string first_line;
    HeaderList headers;
    size_t size = 0;  // on the wire, with the empty line
};

// Nothing until the empty line has arrived.
std::optional<Head> parse_head(std::string_view bytes);

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;
    HeaderList headers;
    std::string host;  // as the client wrote it
    uint16_t port = 80;

    std::string request_line() const { return method + " " + target + " " + version; }
    bool is_connect() const;
    bool has_body() const { return headers.has("Content-Length:") || headers.has("Transfer-Encoding:"); }
};

// Makes a client's head fit to be passed on, and finds its destination. Warns of what is wrong with it.
std::optional<RequestHead> prepare_request(const LogContext* context, Head head);

// "http://host/path?query" becomes "/path?query". Nothing for a target that needs no change.
std::optional<std::string> origin_form(std::string_view target);

// The lines, each logged behind `label`, without the closing empty one.
std::string head_lines(const LogContext* context, const RequestHead& head, const char* label);

std::optional<unsigned> parse_status_line(std::string_view line);
bool is_success_status(unsigned status);

}  // namespace drovel
