// The running tally of one probe target, and the texts that stand for a probe's failure.
#pragma once

#include <string>

#include "gui/trace/text/figures.h"

namespace trace {

inline constexpr char kNoAnswer[] = "-";
inline constexpr char kRefused[] = "rst";

struct probe_stats {
    double updated_at = 0;  // seconds since 1970
    int replies = 0;
    int lost = 0;
    double total_ms = 0;
    std::string last = kNoAnswer;

    void count_reply(double milliseconds) {
        ++replies;
        total_ms += milliseconds;
        last = round_ms_text(milliseconds);
    }

    void count_loss() {
        ++lost;
        last = kNoAnswer;
    }
};

}  // namespace trace
