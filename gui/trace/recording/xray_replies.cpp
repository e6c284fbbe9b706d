#include "gui/trace/recording/xray_replies.h"

#include <utility>

#include "gui/trace/text/figures.h"
#include "gui/trace/text/scan.h"
#include "gui/trace/text/time_of_day.h"

namespace trace {
namespace {

std::optional<double> take_unit_seconds(std::string_view& text) {
    constexpr std::pair<std::string_view, double> kUnits[] = {{"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9},
                                                              {"h", 3600},  {"m", 60},    {"s", 1}};
    for (const auto& [unit, seconds] : kUnits) {
        if (consume(text, unit)) return seconds;
    }
    return std::nullopt;
}

// Lines may be a little out of order, so only a large step back means that midnight has passed.
double seconds_between(double from, double to) {
    return to - from < -kSecondsPerDay / 2.0 ? to - from + kSecondsPerDay : to - from;
}

double seconds_waited(std::string_view message) {
    const auto sending = contains(message, "while sending") ? after_last(message, " for ") : std::nullopt;
    return parse_duration_text(sending.value_or(after(message, "no reply in ").value_or("")));
}

std::string format_clock_of_day(double seconds) {
    return time_of_day_text(static_cast<int>(seconds));
}

}  // namespace

double parse_duration_text(std::string_view text) {
    std::optional<double> total;
    while (!text.starts_with(' ')) {
        const auto number = take_number(text);
        const auto unit = number ? take_unit_seconds(text) : std::nullopt;
        if (!unit) break;
        total = total.value_or(0) + *number * *unit;
    }
    return total.value_or(-1);
}

void xray_reply_state::note_no_reply(double line_time, std::string_view message) {
    if (!waiting_) {
        const double waited = seconds_waited(message);
        double began = line_time >= 0 && waited >= 0 ? line_time - waited : line_time;
        if (line_time >= 0 && began < 0) began += kSecondsPerDay;
        waiting_ = wait{.first_dial = began};
    }
    if (contains(message, "dialing again")) {
        ++waiting_->redials;
        waiting_->last_dial = line_time;
    }
}

void xray_reply_state::note_reply(double line_time, std::string_view delay_text) {
    if (const auto ended = std::exchange(waiting_, std::nullopt)) {
        const double delay =
            line_time >= 0 && ended->first_dial >= 0 ? seconds_between(ended->first_dial, line_time) : -1;
        std::string note;
        if (replied_before_ || ended->redials > 0) {
            note = describe(*ended, line_time, delay);
        } else if (delay >= 0 || !delay_text.empty()) {
            note = "replied after " + (delay >= 0 ? format_short_duration(delay) : std::string(delay_text));
        }
        if (!note.empty() && (note_.empty() || delay > note_delay_)) {
            note_ = note;
            note_delay_ = delay;
        }
    }
    replied_before_ = true;
}

std::string xray_reply_state::describe(const wait& ended, double reply_time, double delay) const {
    std::string note = "no reply for " + (delay >= 0 ? format_short_duration(delay) : "a while");
    if (ended.first_dial >= 0) note += " from " + format_clock_of_day(ended.first_dial);
    if (ended.redials > 0) {
        note += " while sending (dialed again " +
                (ended.redials == 1 ? "once)" : std::to_string(ended.redials) + " times)");
    }
    note += replied_before_ ? ", then replies again" : ", then the first reply";
    if (reply_time < 0) return note;
    note += " at " + format_clock_of_day(reply_time);
    if (ended.last_dial < 0) return note;
    return note + ", " + format_short_duration(seconds_between(ended.last_dial, reply_time)) + " after the last dial";
}

}  // namespace trace
