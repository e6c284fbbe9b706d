#include "gui/api/http/retry_policy.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kSameWayDelay = 5s;
constexpr auto kOtherWayDelay = 1s;
constexpr auto kConnectTimeout = 10s;
constexpr auto kLastConnectTimeout = 15s;

}  // namespace

void RetryPolicy::set_retries(unsigned retries) {
    if (retries != 0) attempts_left_ = retries + 1;
}

std::chrono::seconds RetryPolicy::connect_timeout() const {
    return attempts_left_ == 1 ? kLastConnectTimeout : kConnectTimeout;
}

bool RetryPolicy::take_upstream_proxy() {
    return !std::exchange(upstream_proxy_applied_, true) || upstream_proxy_every_attempt_;
}

bool RetryPolicy::take_fallback_dns() {
    return fallback_dns_wanted_ && !std::exchange(fallback_dns_applied_, true);
}

std::optional<RetryPolicy::Retry> RetryPolicy::after_failure(bool host_was_unresolved) {
    const bool drops_pins = retry_without_pins_ && !resolve_pins_.empty();
    Retry retry{kSameWayDelay};

    if (host_was_unresolved && !fallback_dns_applied_) {
        fallback_dns_wanted_ = true;
        retry = {kOtherWayDelay, !drops_pins};
    } else if (upstream_proxy_applied_ && !upstream_proxy_dropped_) {
        upstream_proxy_dropped_ = true;
        retry.delay = kOtherWayDelay;
    } else if (!drops_pins && --attempts_left_ == 0) {
        return std::nullopt;
    }

    if (drops_pins) {
        dropped_pins_ = std::exchange(resolve_pins_, {});
        retry.delay = kOtherWayDelay;
    }
    return retry;
}
