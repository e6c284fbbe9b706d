// Counts one target's pings: a request is lost after a second, and a late answer takes that loss back.
#pragma once

#include <cstdint>
#include <map>

#include "gui/trace/probes/probe_stats.h"

namespace trace {

class ping_tally {
public:
    // Returns the request's identifier.
    uint32_t note_sent(double now_ms);

    // These two tell whether the figures changed.
    bool count_overdue(double now_ms);
    bool note_completed(uint32_t id, bool answered, double now_ms);

    const probe_stats& stats() const { return stats_; }

private:
    struct request {
        double sent_ms = 0;
        bool counted_lost = false;
    };

    uint32_t last_id_ = 0;
    std::map<uint32_t, request> in_flight_;
    probe_stats stats_;
};

}  // namespace trace
