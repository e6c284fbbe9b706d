#include "gui/api/http/response_head.h"

namespace {

constexpr std::string_view kVersionPrefix = "HTTP/";
constexpr size_t kNotFound = std::string_view::npos;

}  // namespace

std::optional<StatusLine> parse_status_line(std::string_view line) {
    const size_t first_blank = line.find(' ');
    const size_t second_blank = line.find(' ', first_blank + 1);
    if (!line.starts_with(kVersionPrefix) || second_blank == kNotFound) return std::nullopt;

    const auto status = common::parse_integer<int>(line.substr(first_blank + 1, second_blank - first_blank - 1));
    if (!status || *status < 1 || *status > 999) return std::nullopt;
    return StatusLine{std::string(line.substr(0, first_blank)), *status, std::string(line.substr(second_blank + 1))};
}

void ResponseHead::add_line(std::string_view line) {
    if (line.starts_with(kVersionPrefix)) {
        *this = {.status_line = std::string(common::trim(line))};
    } else if (const size_t colon = line.find(':'); colon != kNotFound) {
        headers.emplace(common::trim(line.substr(0, colon)), common::trim(line.substr(colon + 1)));
    } else if (common::trim(line).empty()) {
        ended = true;
    }
}

std::optional<uint64_t> ResponseHead::content_length() const {
    return common::parse_integer<uint64_t>(find_header(headers, "content-length").value_or(""));
}

bool ResponseHead::body_complete(uint64_t received, bool follows_redirects) const {
    const std::optional<StatusLine> line = parse_status_line(status_line);
    if (!line || !ended) return false;
    const int status_class = line->status / 100;
    if (status_class == 1 || (status_class == 3 && follows_redirects)) return false;

    // Chunks and HTTP/2 frames mark their own end, and libcurl would have seen that.
    if (find_header(headers, "transfer-encoding")) return false;
    if (const auto length = content_length()) return received >= *length;
    return line->version.starts_with("HTTP/1");
}
