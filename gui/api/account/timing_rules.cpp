#include "gui/api/account/timing_rules.h"

#include <algorithm>

#include "gui/api/protocol/error_codes.h"
#include "gui/runtime/retry_after.h"

namespace {

using std::chrono::seconds;

constexpr seconds kBackOffStep{30};
constexpr seconds kLongestBackOff{1800};
constexpr seconds kDefaultInterval{1800};
constexpr seconds kLongestInterval{2'147'483};  // its milliseconds still fit 31 bits

seconds hold_off(const Error& error, seconds floor) {
    return seconds(retry_after_for_429(error.code, error.retry_after_seconds, static_cast<uint32_t>(floor.count())));
}

}  // namespace

bool is_hold_off(const Error& error) {
    return error.code == kErrorTooManyRequests && error.retry_after_seconds != 0 && error.text.empty();
}

bool is_final(const Error& error) {
    return error.code == kErrorVersionTooOld || (error.code == kErrorTooManyRequests && !is_hold_off(error));
}

bool is_api_failure(const Error& error) {
    const bool is_http_status = error.code >= 400 && error.code <= 599;
    return error.code == kErrorNoConnection || (is_http_status && error.code != kErrorTooManyRequests);
}

seconds regular_interval(seconds server_interval) {
    return server_interval == seconds::zero() ? kDefaultInterval : std::min(server_interval, kLongestInterval);
}

seconds login_hold_off(const Error& error) {
    return hold_off(error, seconds::zero());
}

seconds update_hold_off(const Error& error, seconds server_interval) {
    return hold_off(error, std::max(server_interval, kDefaultInterval));
}

seconds RetrySchedule::login_retry_delay(seconds requested) const {
    return std::max(back_off(), requested);
}

seconds RetrySchedule::update_interval(seconds server_interval, seconds requested) const {
    return std::max(last_fetch_succeeded_ ? regular_interval(server_interval) : back_off(), requested);
}

seconds RetrySchedule::back_off() const {
    return std::min(kBackOffStep * (consecutive_failures_ + 1), kLongestBackOff);
}
