// The description of one HTTP request.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gui/api/http/headers.h"
#include "gui/api/http/url.h"
#include "gui/runtime/bytes.h"

class URLRequest {
public:
    explicit URLRequest(URL url) : url_(std::move(url)) {}

    const URL& url() const { return url_; }
    const std::string& method() const { return method_; }
    const HTTPHeaders& headers() const { return headers_; }
    const Bytes& body() const { return body_; }

    // "GET", "POST", "DELETE" or "PATCH"; anything else ends the process.
    void set_method(std::string method);
    void set_header(const std::string& name, std::string value) { headers_[name] = std::move(value); }

    // Only a POST sends it.
    void set_body(Bytes body) { body_ = std::move(body); }

private:
    URL url_;
    std::string method_ = "GET";
    HTTPHeaders headers_;
    Bytes body_;
};

// Pairs of a host name and the address to use for it without asking DNS.
using HostPins = std::vector<std::pair<std::string, std::string>>;
