// What a part's probes show about the network itself, whatever the apps did.
#pragma once

#include <string>
#include <vector>

#include "gui/trace/analysis/trace_part.h"

namespace trace {

struct network_verdict {
    std::vector<std::string> findings;
    std::string cause;           // of the first finding that has one
    bool network_fault = false;  // more than slowness or a weak signal
};

network_verdict diagnose_network(const trace_part& part);

}  // namespace trace
