#include "gui/trace/probes/diagnosis/xray_events.h"

#include <set>
#include <utility>

#include "gui/trace/text/scan.h"
#include "gui/trace/text/xray_line.h"

namespace trace {
namespace {

constexpr size_t kLinesShown = 10;
constexpr double kVeryLongMs = 999999;

bool tells_of_failure(std::string_view line) {
    return contains_any(line, {"failed", "connection ends", "stream error"});
}

bool is_worth_showing(std::string_view line) {
    return tells_of_failure(line) ||
           contains_any(line, {"stopped replying", "no reply", "replied after", "taking detour", "XHTTP is dialing"});
}

std::optional<double> number_with_unit(std::string_view text, std::string_view unit) {
    const std::string_view number = without_suffix(text, unit);
    if (!text.ends_with(unit) || !is_decimal_text(number)) return std::nullopt;
    return leading_number(number).value_or(0);
}

}  // namespace

xray_event_counts classify_xray_lines(std::span<const std::string> lines, day_span shown, day_span counted,
                                      double reply_limit_ms) {
    xray_event_counts events;
    bool redialled = false;
    // Xray's lines begin with the date, so their order as texts is their order in time.
    for (const std::string_view line : std::set<std::string_view>(lines.begin(), lines.end())) {
        const int time = parse_clock(xray_line_time(line));
        if (!shown.holds(time) || contains(line, "closed pipe")) continue;
        if (is_worth_showing(line)) events.lines.emplace_back(drop_first_word(line));
        if (!counted.holds(time)) continue;

        if (contains(line, "dialing again")) {
            ++events.redials;
            redialled = true;
        } else if (contains(line, "got no reply in")) {
            ++events.no_reply;
        } else if (const auto delay = after(line, "replied after ")) {
            if (!std::exchange(redialled, false)) continue;
            ++(xray_duration_ms(word_at(*delay)) <= reply_limit_ms ? events.quick_replies : events.slow_replies);
        } else if (tells_of_failure(line)) {
            ++events.failures;
        }
    }
    if (events.lines.size() > kLinesShown) events.lines.erase(events.lines.begin(), events.lines.end() - kLinesShown);
    return events;
}

double xray_duration_ms(std::string_view text) {
    while (text.ends_with(';') || text.ends_with(',')) text.remove_suffix(1);
    if (const auto milliseconds = number_with_unit(text, "ms")) return *milliseconds;
    if (const auto seconds = number_with_unit(text, "s")) return *seconds * 1000;
    const bool under_a_millisecond = text.ends_with('s') && !contains_any(text, {"h", "m"});
    return under_a_millisecond ? 0 : kVeryLongMs;
}

}  // namespace trace
