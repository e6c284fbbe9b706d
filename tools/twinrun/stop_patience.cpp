#include "tools/twinrun/stop_patience.h"

#include <algorithm>

namespace twinrun {
namespace {

using namespace std::chrono_literals;

constexpr auto kQuietPeriod = 20s;
constexpr auto kLimit = 60s;
constexpr auto kLimitWithoutRequest = 5s;

}  // namespace

StopPatience::StopPatience(bool request_delivered, int64_t log_size)
    : quiet_period_(request_delivered ? kQuietPeriod : kLimitWithoutRequest),
      limit_(request_delivered ? kLimit : kLimitWithoutRequest),
      log_size_(log_size) {}

std::chrono::milliseconds StopPatience::time_left(std::chrono::milliseconds elapsed, int64_t log_size) {
    if (log_size != log_size_) {
        log_size_ = log_size;
        last_activity_ = elapsed;
    }
    return std::max(std::min(last_activity_ + quiet_period_, limit_) - elapsed, 0ms);
}

}  // namespace twinrun
