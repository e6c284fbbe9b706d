// Reads a trace's text into parts. Nothing fails: a line that is not recognised is skipped.
#pragma once

#include <string_view>
#include <vector>

#include "gui/trace/analysis/trace_part.h"

namespace trace {

std::vector<trace_part> parse_trace_text(std::string_view text);

}  // namespace trace
