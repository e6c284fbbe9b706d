// The latest results of every probe column ("gw", "srv", "tun", ...), and their statistics over a span of time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "gui/trace/text/figures.h"

struct history_sample {
    int64_t time = 0;   // seconds since 1970
    std::string value;  // as the trace's result line shows it
};

using probe_history = std::map<std::string, std::deque<history_sample>>;

// Not to be confused with trace::probe_stats, the running tally of one target.
struct probe_stats {
    int sent = 0;
    int lost = 0;
    int loss_percent = trace::kUnmeasured;
    double max = 0;  // these three in milliseconds, or in what a counter column counts
    double avg = 0;
    double total = 0;
    int refused = 0;
    int slow = 0;  // answers that took 100 ms or more
};

// Ignores an empty value and "=". A column keeps its last 200 samples.
void probe_history_add(probe_history& history, const std::string& column, int64_t time, const std::string& value);

probe_stats probe_history_stats(const probe_history& history, const std::string& column, int64_t since);

// For example "3% of 30 lost, 2 refused, avg 12.4 ms, max 48.0 ms".
std::string probe_stats_text(const probe_stats& stats);
