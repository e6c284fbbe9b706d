#include "gui/trace/probes/diagnosis/probe_history.h"

#include <algorithm>

#include "common/format.h"
#include "gui/trace/text/scan.h"

namespace {

constexpr size_t kSamplesPerColumn = 200;
constexpr double kSlowMs = 100;

}  // namespace

void probe_history_add(probe_history& history, const std::string& column, int64_t time, const std::string& value) {
    if (value.empty() || value == "=") return;
    std::deque<history_sample>& samples = history[column];
    samples.push_back({time, value});
    if (samples.size() > kSamplesPerColumn) samples.pop_front();
}

probe_stats probe_history_stats(const probe_history& history, const std::string& column, int64_t since) {
    probe_stats stats;
    const auto samples = history.find(column);
    if (samples == history.end()) return stats;

    int numbers = 0;
    for (const history_sample& sample : samples->second) {
        std::string_view value = trace::without_suffix(sample.value, "+");
        if (sample.time < since || value == "off" || value == "down") continue;
        ++stats.sent;
        stats.lost += value == "-" || value.starts_with("closed:");
        stats.refused += value == "rst";
        common::consume(value, "data:");
        if (!trace::is_decimal_text(value)) continue;
        const double number = trace::leading_number(value).value_or(0);
        ++numbers;
        stats.total += number;
        stats.max = std::max(stats.max, number);
        stats.slow += number >= kSlowMs;
    }
    stats.loss_percent = trace::percentage(stats.lost, stats.sent);
    if (numbers > 0) stats.avg = stats.total / numbers;
    return stats;
}

std::string probe_stats_text(const probe_stats& stats) {
    if (stats.sent == 0) return "no results";
    std::string text = common::format("%d%% of %d lost", stats.loss_percent, stats.sent);
    if (stats.refused > 0) text += common::format(", %d refused", stats.refused);
    if (stats.refused + stats.lost < stats.sent)
        text += common::format(", avg %.1f ms, max %.1f ms", stats.avg, stats.max);
    return text;
}
