// How long a child that was asked to stop is waited for: longer while its log shows that it is still at work.
#pragma once

#include <chrono>
#include <cstdint>

namespace twinrun {

class StopPatience {
public:
    StopPatience(bool request_delivered, int64_t log_size);

    // How much longer to wait, `elapsed` after the request; zero means give up.
    std::chrono::milliseconds time_left(std::chrono::milliseconds elapsed, int64_t log_size);

private:
    std::chrono::milliseconds quiet_period_;
    std::chrono::milliseconds limit_;
    std::chrono::milliseconds last_activity_{0};
    int64_t log_size_;
};

}  // namespace twinrun
