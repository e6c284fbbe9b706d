// The files in the trace folder, and the reading of a trace for its analysis.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gui/trace/analysis/trace_part.h"

namespace connectivity_trace {

// Also the names of an exported archive's entries.
inline constexpr char kTraceName[] = "connectivity-trace.txt";
inline constexpr char kXrayCopyName[] = "xray.log";
inline constexpr char kDrovelCopyName[] = "drovel.log";
inline constexpr char kAnalysisName[] = "analysis.txt";

// Each is empty when there is no temporary folder.
std::wstring trace_file_path();
std::wstring xray_copy_path();
std::wstring drovel_copy_path();
std::wstring analysis_file_path();

// 0 for a file that is missing.
uint64_t size_of_file(const std::wstring& path);
uint64_t trace_size();
bool has_trace();

void delete_engine_log_copies();

// Reads a trace from a text file of any size or, when the name ends in ".zip", from an exported archive, whose trace
// may hold at most 256 MiB.
// On failure `error` is a sentence for the user.
bool read_trace_input(const std::wstring& path, std::string& out, std::wstring& error);
std::optional<std::vector<trace::trace_part>> parse_trace_file(const std::wstring& path, std::wstring& error);

// The report, each line ended by a line feed.
std::string analysis_text(std::span<const trace::trace_part> parts, const std::string& problem_app);

// The same for the trace in the trace folder; empty when there is none.
std::string analyse_trace(const std::string& problem_app);

}  // namespace connectivity_trace
