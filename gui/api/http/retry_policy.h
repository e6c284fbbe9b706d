// Decides whether a failed HTTP request is tried again, when, and by which way.
#pragma once

#include <chrono>
#include <optional>

#include "gui/api/http/url_request.h"

// A failure that another way may get round (other name servers, no proxy, no pins) costs no attempt, once each.
class RetryPolicy {
public:
    RetryPolicy(HostPins pins, bool upstream_proxy_every_attempt)
        : resolve_pins_(std::move(pins)), upstream_proxy_every_attempt_(upstream_proxy_every_attempt) {}

    // Zero keeps the default of one retry.
    void set_retries(unsigned retries);
    void set_retry_without_pins(bool retry) { retry_without_pins_ = retry; }

    // The way of the next attempt. The `take` calls note that it goes that way.
    const HostPins& resolve_pins() const { return resolve_pins_; }
    const HostPins& dropped_pins() const { return dropped_pins_; }
    std::chrono::seconds connect_timeout() const;
    bool take_upstream_proxy();
    bool take_fallback_dns();

    struct Retry {
        std::chrono::seconds delay;
        bool announces_fallback_dns = false;

        bool operator==(const Retry&) const = default;
    };

    // Nothing when no attempt is left.
    std::optional<Retry> after_failure(bool host_was_unresolved);

private:
    unsigned attempts_left_ = 2;  // counts the one under way
    HostPins resolve_pins_;
    HostPins dropped_pins_;
    bool retry_without_pins_ = false;
    bool upstream_proxy_every_attempt_;
    bool upstream_proxy_applied_ = false;
    bool upstream_proxy_dropped_ = false;
    bool fallback_dns_wanted_ = false;
    bool fallback_dns_applied_ = false;
};
