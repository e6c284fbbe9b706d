// Reads from Xray's lines about a stalled connection whether it failed, dialled again, and got an answer then.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/trace/text/time_of_day.h"

namespace trace {

struct xray_event_counts {
    std::vector<std::string> lines;  // the last ten worth showing, without their date
    int failures = 0;
    int redials = 0;
    int no_reply = 0;
    int quick_replies = 0;  // replies after a redial, within the limit
    int slow_replies = 0;
};

xray_event_counts classify_xray_lines(std::span<const std::string> lines, day_span shown, day_span counted,
                                      double reply_limit_ms);

// Of a text such as "0.4ms" or "1.5s;". Minutes, hours and anything unreadable are 999999.
double xray_duration_ms(std::string_view text);

}  // namespace trace
