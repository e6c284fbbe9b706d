// Loss and round-trip statistics per hop and per address, over a span of rounds.
#pragma once

#include <optional>
#include <string>

#include "gui/trace/probes/path/path_records.h"

namespace trace {

struct hop_stats {
    int sent = 0;
    int lost = 0;
    int answers = 0;
    double rtt_sum_ms = 0;
    double best_ms = 0;
    double worst_ms = 0;
    std::string answered_by;
    bool changed = false;  // more than one router answered here

    void add_answer(double rtt_ms, const std::string& router = {});
    void merge(const hop_stats& later);
};

struct path_window {
    double started_at = 0;
    int highest_hop = 0;
    per_hop<hop_stats> hops;
    hop_stats destination;
    per_target<hop_stats> targets;

    int highest_answered_hop() const;
    void merge(const path_window& later);
};

// The windows that are counted side by side.
struct path_statistics {
    explicit path_statistics(double now = 0) : current{now}, summary{now}, outage{now} {}

    void count_target_probe(int target, std::optional<double> rtt_ms);
    void count_hop_probe(int hop, const probe_result& result);
    void count_destination_probes(int sent, int lost);
    void count_destination_rtt(double rtt_ms);

    void forget_target(int target);
    void close_current(double now);

    // The previous window and the current one together.
    path_window last_seconds() const;

    path_window current;  // ten rounds at most
    path_window summary;
    path_window outage;
    std::optional<path_window> previous;
};

}  // namespace trace
