#include "gui/trace/session/logic/minute_tallies.h"

#include <algorithm>
#include <utility>

#include "common/format.h"
#include "gui/trace/session/logic/probe_labels.h"
#include "gui/trace/session/logic/trace_format.h"

namespace trace {
namespace {

// What makes the router worth a note.
constexpr int kLeastLosses = 2;
constexpr int kLeastLossPercent = 2;
constexpr double kSlowMs = 100;
constexpr int kLeastAnswers = 10;
constexpr int kLeastSlowPercent = 15;

}  // namespace

void minute_tallies::count_progress(const std::string& name, const probe_stats& before, const probe_stats& after) {
    tally& counts = tally_of(name);
    counts.sent += after.replies + after.lost - before.replies - before.lost;
    counts.lost += after.lost - before.lost;
    counts.sum += after.total_ms - before.total_ms;
    counts.max = std::max(counts.max, milliseconds_of(after.last).value_or(0));
}

void minute_tallies::count_minute_result(const std::string& name, std::string_view value) {
    if (value == kNoNewResult || (value == kRefused && !label::is_connect(name))) return;
    tally& counts = tally_of(name);
    ++counts.sent;
    if (value == kNoAnswer) ++counts.lost;
    if (value == kRefused) ++counts.refused;
    if (const auto time = milliseconds_of(value)) {
        counts.sum += *time;
        counts.max = std::max(counts.max, *time);
    }
}

void minute_tallies::count_router_result(std::string_view value) {
    if (value == kNoAnswer) ++router_.lost;
    if (const auto time = milliseconds_of(value)) {
        ++router_.answered;
        if (*time >= kSlowMs) ++router_.slow;
        router_.max = std::max(router_.max, *time);
    }
}

void minute_tallies::write_minute_summary(trace_writer& out) {
    const int64_t minute = out.whole_seconds() - 60;
    std::vector<std::string> entries;
    for (tally& counts : tallies_) {
        if (counts.sent > 0) entries.push_back(counts.text());
        counts = {counts.name};
    }
    if (!entries.empty()) {
        out.write_line("# minute " + local_time_text(minute, "%Y-%m-%d %H:%M") + ": " + common::join(entries, "; "));
    }
    if (const std::string complaint = std::exchange(router_, {}).complaint(); !complaint.empty()) {
        out.write_note("local network in the minute " + local_time_text(minute, "%H:%M") + ": " + complaint +
                       ": the Wi-Fi (or the cable), or the router");
    }
}

minute_tallies::tally& minute_tallies::tally_of(const std::string& name) {
    const auto found = std::ranges::find(tallies_, name, &tally::name);
    return found != tallies_.end() ? *found : tallies_.emplace_back(tally{name});
}

std::string minute_tallies::tally::text() const {
    const int losses = std::max(lost, 0);
    const int answered = sent - refused - losses;
    std::string entry = common::format("%s %d%% lost", name.c_str(), percentage(std::min(losses, sent), sent));
    if (refused > 0) entry += common::format(", %d%% refused", percentage(refused, sent));
    if (answered > 0) entry += ", avg " + round_ms_text(sum / answered) + " max " + round_ms_text(max);
    return entry;
}

std::string minute_tallies::router_tally::complaint() const {
    const int total = answered + lost;
    std::string text;
    if (lost >= kLeastLosses && percentage(lost, total) >= kLeastLossPercent) {
        text = common::format("the router did not answer %d%% of its pings (%d of %d)", percentage(lost, total), lost,
                              total);
    }
    if (answered >= kLeastAnswers && percentage(slow, answered) >= kLeastSlowPercent) {
        text += text.empty() ? "the router" : " and";
        text += common::format(" took 100 ms or more to answer %d%% of the ones it answered (up to %s ms)",
                               percentage(slow, answered), round_ms_text(max).c_str());
    }
    return text;
}

}  // namespace trace
