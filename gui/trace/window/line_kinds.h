// Sorts the lines of a trace and of its analysis by how they are shown.
#pragma once

#include <string_view>

enum class TraceLineKind { plain, quiet, alert };
enum class AnalysisLineKind { plain, heading, verdict };

TraceLineKind classify_trace_line(std::string_view line);
AnalysisLineKind classify_analysis_line(std::string_view line);
