// Takes a flow line into the part's connections: one for each app, protocol, destination and route.
#pragma once

#include "gui/trace/analysis/flow_line.h"

namespace trace {

void merge_flow_line(trace_part& part, const flow_line& flow);

}  // namespace trace
