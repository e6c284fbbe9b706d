// One attempt of an HTTP request, carried out by libcurl on the calling thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "gui/api/http/http_response.h"
#include "gui/api/http/url_request.h"
#include "gui/settings/upstream_proxy.h"

struct TransferPlan {
    const URLRequest& request;
    const std::atomic<bool>& active;  // clearing it aborts the transfer
    HostPins pins;
    HostPins dropped_pins;                                          // of earlier attempts; libcurl must forget them
    std::string proxy;                                              // empty for a direct connection
    UpstreamProxyType proxy_type = UpstreamProxyType::Unspecified;  // unspecified: the scheme of `proxy` tells
    bool uses_fallback_dns = false;
    bool follows_redirects = false;
    bool verbose = false;
    std::chrono::seconds connect_timeout{};
    std::chrono::seconds total_timeout{};
};

struct ArrivalTime {
    int64_t wall_ms = 0;    // since 1970
    uint64_t ticks_ms = 0;  // since Windows started
};

struct TransferResult {
    int code = 0;  // libcurl's; 0 when an answer arrived
    std::string error_text;
    bool host_was_unresolved = false;
    bool certificate_was_out_of_date = false;

    HTTPResponse response;
    Bytes body;
    std::optional<std::string> redirect_target;  // when it was not followed
    ArrivalTime date_arrival;                    // of the last Date header
};

TransferResult perform_request(const TransferPlan& plan);
