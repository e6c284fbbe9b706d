#include "proxy/dns/doh.h"

#include "common/text.h"

namespace drovel {

std::unique_ptr<http_request> doh_request_create(const dns_host& host, std::string query) {
    auto request = http_request::create("POST", host.doh_template);
    if (!request) {
        log_error(nullptr, "Failed to create DOH request");
        return nullptr;
    }
    request->set_body(std::move(query));
    request->set_header("Content-Type: application/dns-message");
    request->set_header("Accept: application/dns-message");
    return request;
}

DohResponse parse_doh_response(std::string_view bytes) {
    const auto head = parse_head(bytes.substr(0, kLargestHead));
    if (!head) return {.error = bytes.size() >= kLargestHead ? "DOH response misses content length" : ""};
    if (!head->first_line.starts_with("HTTP/1.1 200"))
        return {.error = "DOH lookup failed: status " + head->first_line};

    const auto length_text = head->headers.value("Content-Length:");
    const auto length = common::parse_integer<uint16_t>(length_text.value_or("0"));
    if (!length) return {.error = "Failed to parse DOH content length"};
    if (length == 0) return {.error = "DOH response misses content length"};
    if (bytes.size() - head->size < *length) return {};
    return {bytes.substr(head->size, *length)};
}

}  // namespace drovel
