// The report's sentences about the probes, the path, and a stalled connection.
#pragma once

#include <string>

#include "gui/trace/analysis/trace_part.h"

namespace trace {

struct finding {
    std::string text;
    std::string cause;  // where the fault lies, in a few words; may be empty
};

struct line_summary {
    std::string text;
    bool trouble = false;
};

line_summary probe_summary(const trace_part& part);

// For example "XTLS, TUN mode".
std::string connection_kind_text(const trace_part& part);

// For example "hop 4 (10.0.0.1)".
std::string hop_text(const trace_part& part, int hop);

// A sentence, with a blank in front, on where the path ended during an outage; empty when no hop table tells.
std::string path_end_text(const trace_part& part, day_span outage);

finding describe_stall(const trace_part& part, const app_connection& connection);

}  // namespace trace
