// The probes' figures over the counted seconds of a part.
#pragma once

#include "gui/trace/analysis/trace_part.h"

namespace trace {

struct network_figures {
    probe_tally router;
    int router_slow_answers = 0;  // of 100 ms or more
    double router_highest_ms = 0;
    probe_tally abroad;
    probe_tally china;
    probe_tally addresses;  // the server's, one by one, less the times when one was down

    bool router_loses() const { return router.lost >= 2 && router.lost_at_least(2); }
    bool router_is_slow() const {
        return router.answered() >= 10 && percentage(router_slow_answers, router.answered()) >= 15;
    }
};

network_figures measure_network(const trace_part& part);

}  // namespace trace
