// Sorts one app's connections by what happened to them, and names the likeliest cause of its trouble.
#pragma once

#include <string>
#include <vector>

#include "gui/trace/analysis/trace_part.h"

namespace trace {

using connection_list = std::vector<const app_connection*>;

struct app_verdict {
    std::vector<std::string> findings;
    std::string cause;  // one sentence, never empty
};

app_verdict diagnose_app_connections(const trace_part& part, const std::string& app, const connection_list& connections,
                                     bool line_trouble, const std::string& network_cause);

}  // namespace trace
