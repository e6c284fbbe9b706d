// The budget of the lines that connections' own failures write: a local program, or a web page behind the system
// proxy, decides how many connections fail, so it would otherwise decide how much is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/log_thinning.h"

namespace drovel {

class ConnectionLines {
public:
    using Clock = common::LineThinning::Clock;

    // Enough for every failure of a busy page in full; a failing flood then writes a line in 50 ms.
    static constexpr uint64_t kLinesInFull = 200;
    static constexpr std::chrono::milliseconds kSpacing{50};
    // The GUI program checks the gateway when name servers time out: a line a second tells it as well as a thousand.
    static constexpr std::chrono::seconds kDnsTimeoutSpacing{1};

    // Nothing when the line is left out; else what to append to it: empty, or how many were left out before it.
    std::optional<std::string> admit(std::string_view message, Clock::time_point now);

private:
    bool is_never_left_out(std::string_view message, Clock::time_point now);

    common::LineThinning thinning_{kLinesInFull, kSpacing};
    std::optional<Clock::time_point> last_dns_timeout_;
};

}  // namespace drovel
