// Follows one Xray session's waits for a reply, and words the longest of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trace {

// The seconds of a duration such as "1m30.5s" or "250ms" at the start of the text; -1 when there is none.
double parse_duration_text(std::string_view text);

// Times are those of Xray's lines, in seconds of the day; negative when a line has none.
class xray_reply_state {
public:
    void note_no_reply(double line_time, std::string_view message);
    void note_reply(double line_time, std::string_view delay_text);

    // Empty until a wait has ended.
    const std::string& note() const { return note_; }

private:
    struct wait {
        double first_dial = -1;
        double last_dial = -1;
        int redials = 0;
    };

    std::string describe(const wait& ended, double reply_time, double delay) const;

    bool replied_before_ = false;
    std::optional<wait> waiting_;
    std::string note_;
    double note_delay_ = -1;
};

}  // namespace trace
