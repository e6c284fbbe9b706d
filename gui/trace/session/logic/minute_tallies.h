// Sums up a minute of probe results for the "# minute" line and the note about the local network.
#pragma once

#include <vector>

#include "gui/trace/probes/probe_stats.h"
#include "gui/trace/session/logic/trace_writer.h"

namespace trace {

class minute_tallies {
public:
    // What a ping stream or the tunnel probe has added to its running tally.
    void count_progress(const std::string& name, const probe_stats& before, const probe_stats& after);
    // A one-shot or a combined result.
    void count_minute_result(const std::string& name, std::string_view value);
    void count_router_result(std::string_view value);

    // For the minute that has just ended; the next one starts empty.
    void write_minute_summary(trace_writer& out);

private:
    struct tally {
        std::string name;
        int sent = 0;
        int lost = 0;  // negative after late answers to the previous minute's pings
        int refused = 0;
        double sum = 0;
        double max = 0;

        std::string text() const;
    };
    struct router_tally {
        int answered = 0;
        int lost = 0;
        int slow = 0;
        double max = 0;

        std::string complaint() const;
    };

    tally& tally_of(const std::string& name);

    std::vector<tally> tallies_;  // in the order in which the session first counted them
    router_tally router_;
};

}  // namespace trace
