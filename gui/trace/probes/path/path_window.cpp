#include "gui/trace/probes/path/path_window.h"

#include <algorithm>

namespace trace {

void hop_stats::add_answer(double rtt_ms, const std::string& router) {
    merge({.answers = 1, .rtt_sum_ms = rtt_ms, .best_ms = rtt_ms, .worst_ms = rtt_ms, .answered_by = router});
}

void hop_stats::merge(const hop_stats& later) {
    if (later.answers > 0) {
        best_ms = answers == 0 ? later.best_ms : std::min(best_ms, later.best_ms);
        worst_ms = std::max(worst_ms, later.worst_ms);
    }
    sent += later.sent;
    lost += later.lost;
    answers += later.answers;
    rtt_sum_ms += later.rtt_sum_ms;
    changed |= later.changed;
    if (later.answered_by.empty()) return;
    changed |= !answered_by.empty() && answered_by != later.answered_by;
    answered_by = later.answered_by;
}

int path_window::highest_answered_hop() const {
    int hop = highest_hop;
    while (hop > 0 && hops[hop].answers == 0) --hop;
    return hop;
}

void path_window::merge(const path_window& later) {
    highest_hop = std::max(highest_hop, later.highest_hop);
    for (size_t hop = 1; hop < hops.size(); ++hop) hops[hop].merge(later.hops[hop]);
    for (size_t target = 0; target < targets.size(); ++target) targets[target].merge(later.targets[target]);
    destination.merge(later.destination);
}

void path_statistics::count_target_probe(int target, std::optional<double> rtt_ms) {
    hop_stats probe{.sent = 1, .lost = !rtt_ms};
    if (rtt_ms) probe.add_answer(*rtt_ms);
    for (path_window* window : {&current, &summary, &outage}) window->targets[target].merge(probe);
}

void path_statistics::count_hop_probe(int hop, const probe_result& result) {
    hop_stats probe{.sent = 1, .lost = result.is_lost()};
    if (result.is_router()) probe.add_answer(result.rtt_ms, result.from);
    for (path_window* window : {&current, &summary, &outage}) {
        window->hops[hop].merge(probe);
        window->highest_hop = std::max(window->highest_hop, hop);
    }
}

void path_statistics::count_destination_probes(int sent, int lost) {
    for (path_window* window : {&current, &summary, &outage}) window->destination.merge({.sent = sent, .lost = lost});
}

void path_statistics::count_destination_rtt(double rtt_ms) {
    for (path_window* window : {&current, &summary, &outage}) window->destination.add_answer(rtt_ms);
}

void path_statistics::forget_target(int target) {
    for (path_window* window : {&current, &summary, &outage}) window->targets[target] = {};
    if (previous) previous->targets[target] = {};
}

void path_statistics::close_current(double now) {
    previous = std::move(current);
    current = {now};
}

path_window path_statistics::last_seconds() const {
    path_window merged = previous.value_or(path_window{current.started_at});
    merged.merge(current);
    return merged;
}

}  // namespace trace
