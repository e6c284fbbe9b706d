#include "gui/trace/window/line_kinds.h"

#include <algorithm>

#include "gui/trace/text/scan.h"

namespace {

std::string_view skip(std::string_view text, std::string_view characters) {
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

}  // namespace

TraceLineKind classify_trace_line(std::string_view line) {
    if (const std::string_view behind_clock = skip(line, "0123456789:."); behind_clock.size() < line.size()) {
        if (behind_clock.starts_with(" ! ")) return TraceLineKind::alert;
        if (behind_clock.starts_with(" # ")) return TraceLineKind::quiet;
    }
    return trace::starts_with_any(line, {"#", "===", "    "}) ? TraceLineKind::quiet : TraceLineKind::plain;
}

AnalysisLineKind classify_analysis_line(std::string_view line) {
    const std::string_view text = skip(line, " ");
    if (trace::starts_with_any(text, {"Likeliest cause", "No fault"})) return AnalysisLineKind::verdict;
    if (line.starts_with("Analysis of") || text.starts_with("Findings:")) return AnalysisLineKind::heading;
    const bool begins_part = common::consume(line, "Part ") && !line.empty() && common::is_digit(line.front());
    return begins_part ? AnalysisLineKind::heading : AnalysisLineKind::plain;
}
